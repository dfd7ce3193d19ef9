// The main roads by keyboard alone: every control is reached with Tab or Shift+Tab and used with
// Enter, Space or Escape; text is typed into the focused field.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useHarness } from "./harness";
import { ACCOUNT, bridge, button, opened, region, SIGNED_IN, SIGNED_OUT, sent as sentPayloads } from "./workspace-page";

const harness = useHarness();

const focused = (target: Locator) => target.evaluate((element) => element === document.activeElement);

/** Presses `key` until `target` has the focus; fails when it never comes. */
async function reach(page: Page, target: Locator, key: "Tab" | "Shift+Tab" = "Tab") {
  await target.waitFor();
  for (let presses = 0; presses < 80; presses += 1) {
    if (await focused(target)) return;
    await page.keyboard.press(key);
  }
  throw new Error(`${key} never reached ${target}`);
}

const calls = (page: Page, action: string) => sentPayloads(page, `api_call:${action}`);

describe("by keyboard alone", () => {
  it("signs in with Google", async () => {
    const { page, finish } = await harness.open("/", { overrides: SIGNED_OUT });
    await region(page, "Sign in").waitFor();
    await bridge.reply(page, "api_call:me", { ok: ACCOUNT });
    await reach(page, button(page, "Continue with Google"));
    await page.keyboard.press("Enter");
    await region(page, "Sign in").waitFor({ state: "detached" });
    await expect(page.locator(".account-badge").textContent()).resolves.toBe("Test account");
    await finish();
  });

  it("starts ads with Enter and pauses them with Space", async () => {
    const profile = { role: "recipient", interest_category_ids: [], onboarding_completed_version: 1, onboarding_dismissed: false };
    const { page, finish } = await harness.open("/", {
      overrides: { ...SIGNED_IN, "api_call:growth_profile": { ok: profile }, "api_call:growth_discovery": { ok: { items: [] } } },
    });
    await opened(page);
    const enabledInfo = await page.evaluate(async () => {
      const info = (await window.webkit!.messageHandlers!.orvane!.postMessage({ key: "mock-bridge-key-0123456789abcdef", command: "app_info", args: {} })) as {
        ok: { preferences: Record<string, unknown> };
      };
      return { ...info.ok, preferences: { ...info.ok.preferences, enabled: true } };
    });
    await bridge.reply(page, "app_info", { ok: enabledInfo });
    await reach(page, button(page, "Start receiving ads"));
    await page.keyboard.press("Enter");
    await button(page, "Pause ads").waitFor();
    await bridge.restore(page, "app_info");
    await reach(page, button(page, "Pause ads"), "Shift+Tab");
    await page.keyboard.press("Space");
    await button(page, "Start receiving ads").waitFor();
    const sent = await page.evaluate(() => window.__mockBridge!.calls().filter((call) => call.command === "preferences_set").map((call) => (call.args.preferences as { enabled?: boolean }).enabled));
    expect(sent).toEqual([true, false]);
    await finish();
  });

  it("creates a campaign, choosing its picture from the file input", async () => {
    const { page, finish } = await harness.open("/?tab=Campaigns", {
      overrides: {
        ...SIGNED_IN,
        "api_call:campaigns": { ok: [] },
        "api_call:upload_asset": { ok: { id: "6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7e6a13" } },
        "api_call:create_campaign": { ok: { funding_source: "checkout", promo_claim_id: null } },
      },
    });
    await opened(page);
    const form = page.getByRole("form", { name: "New campaign" });
    await reach(page, form.getByLabel("Logo or image"));
    const picture = await page.evaluate(async () => {
      const canvas = document.createElement("canvas");
      canvas.width = 64;
      canvas.height = 64;
      canvas.getContext("2d")!.fillRect(0, 0, 64, 64);
      return canvas.toDataURL("image/png").split(",")[1];
    });
    const chooser = page.waitForEvent("filechooser");
    await page.keyboard.press("Space");
    await (await chooser).setFiles({ name: "logo.png", mimeType: "image/png", buffer: Buffer.from(picture, "base64") });
    await page.getByText("logo.png", { exact: true }).waitFor();
    await reach(page, form.getByLabel("Destination URL"));
    await page.keyboard.type("https://bakery.example.com");
    await reach(page, button(page, "Create campaign"));
    await page.keyboard.press("Enter");
    await expect.poll(() => calls(page, "create_campaign").then((sent) => sent.length)).toBe(1);
    await finish();
  });

  it("adds a budget through the dialog; Escape closes it and the focus returns to its button", async () => {
    const campaignId = "3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607";
    const campaign = { id: campaignId, headline: "Fresh coffee, roasted this week", state: "paused", funding_source: "paid", funded_micros: 0 };
    const me = { ...ACCOUNT, payments: { checkout_available: true, whop: { enabled: false } }, settings: { delivery_available: true } };
    const { page, finish, checkAccessibility } = await harness.open("/?tab=Campaigns", {
      overrides: {
        ...SIGNED_IN,
        "api_call:me": { ok: me },
        "api_call:campaigns": { ok: [campaign] },
        "api_call:funding_page": { ok: { items: [], next_cursor: null } },
        "api_call:refunds": { ok: [] },
        "api_call:financial_request_status": { ok: null },
        "api_call:checkout": { ok: { url: "https://checkout.stripe.com/c/pay/cs_test_1" } },
      },
    });
    await opened(page);
    await page.evaluate(() => localStorage.clear());
    const opener = button(page, "Stripe test checkout");
    const dialog = page.getByRole("dialog");
    await reach(page, opener);
    await page.keyboard.press("Enter");
    await dialog.waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await expect(focused(opener)).resolves.toBe(true);

    await page.keyboard.press("Space");
    const amount = dialog.getByRole("textbox", { name: "Budget amount in EUR" });
    await reach(page, amount);
    // The dialog opens with the focus in the amount, after its suggested 5.
    await page.keyboard.type("0");
    await expect(amount.inputValue()).resolves.toBe("50");
    await reach(page, button(page, "Continue to Stripe"));
    await page.keyboard.press("Enter");
    await dialog.getByRole("heading", { name: "Continue to Stripe checkout?" }).waitFor();
    await checkAccessibility("external-link dialog");
    await reach(page, button(page, "Open in my browser ↗"));
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    const opens = await page.evaluate(() => window.__mockBridge!.calls().filter((call) => call.command === "open_browser").length);
    expect(opens).toBe(1);
    const checkouts = await calls(page, "checkout");
    expect(checkouts).toHaveLength(1);
    expect(JSON.stringify(checkouts[0])).toContain("50000000");
    await finish();
  });

  it("requests a withdrawal", async () => {
    const me = {
      ...ACCOUNT,
      available_micros: 30_000_000,
      pending_micros: 0,
      withdrawal_micros: 0,
      paid_micros: 0,
      settings: { withdrawal_min_micros: 10_000_000 },
      payments: { countries: ["DE"], payouts_available: true, payout_processing_available: true, whop: { enabled: false } },
      payout_account: null,
      payout_setup: null,
    };
    const { page, finish } = await harness.open("/?tab=Earnings", {
      overrides: { ...SIGNED_IN, "api_call:me": { ok: me }, "api_call:financial_request_status": { ok: null }, "api_call:withdraw": { ok: {} } },
    });
    await opened(page);
    await page.evaluate(() => localStorage.clear());
    const form = page.getByRole("form", { name: "Request a withdrawal" });
    await reach(page, form.getByRole("textbox", { name: "Amount in EUR" }));
    await page.keyboard.type("20");
    await form.getByText("This amount is available to request.").waitFor();
    await reach(page, button(page, "Request withdrawal ↗"));
    await page.keyboard.press("Enter");
    await page.getByText("Withdrawal requested. You can follow its status below.").waitFor();
    expect(await calls(page, "withdraw")).toEqual([{ idempotency_key: expect.any(String), amount_micros: 20_000_000 }]);
    await finish();
  });

  it("exports the account records from Support", async () => {
    const sessions = {
      current_session_id: "00000000-0000-4000-8000-000000000000",
      items: [{ id: "00000000-0000-4000-8000-000000000000", current: true, label: "This Mac", created_at: null, updated_at: null, expires_at: null }],
      total: 1,
      more: false,
    };
    const { page, finish } = await harness.open("/?tab=Support", {
      overrides: {
        ...SIGNED_IN,
        "api_call:sessions_page": { ok: sessions },
        "api_call:support_page": { ok: { items: [], next_cursor: null } },
        "api_call:account_export": { ok: { user_id: ACCOUNT.user_id, email: "sam@example.test", items: [], next_cursor: null } },
      },
    });
    await opened(page);
    await reach(page, button(page, "Export account records"));
    await page.keyboard.press("Enter");
    await page.getByRole("status").filter({ hasText: "Account export saved." }).waitFor();
    expect(await bridge.count(page, "save_account_export")).toBe(1);
    await finish();
  });
});
