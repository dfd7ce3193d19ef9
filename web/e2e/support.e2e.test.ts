// The Support tab on the mock bridge: the request form and its idempotency key, the request list,
// the deletion request and its cancellation, the restricted layout and the account export.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { MockReply } from "../src/testing/mock-bridge";
import { useHarness } from "./harness";
import { ACCOUNT, bridge, button, opened, region, sent, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const SESSIONS = {
  current_session_id: "00000000-0000-4000-8000-000000000000",
  items: [{ id: "00000000-0000-4000-8000-000000000000", current: true, label: "This Mac", created_at: null, updated_at: null, expires_at: null }],
  total: 1,
  more: false,
};
const REQUESTS = {
  items: [
    {
      id: "a1b2c3d4-0000-4000-8000-000000000001",
      subject: "Payout question",
      message: "First line\nSecond line",
      state: "resolved",
      created_at: "2027-03-01T10:00:00Z",
      response: "Answered here.",
    },
    { id: "e5f6a7b8-0000-4000-8000-000000000002", subject: "Odd state", message: "m", state: "escalated", created_at: "2027-03-02T10:00:00Z" },
  ],
  next_cursor: null,
};
const exportPage = (items: unknown[] = [], next_cursor: string | null = null) => ({
  ok: { user_id: ACCOUNT.user_id, email: "sam@example.test", items, next_cursor },
});

async function openSupport(overrides: Record<string, MockReply> = {}, tab = "Support") {
  const opening = await harness.open(`/?tab=${tab}`, {
    overrides: {
      ...SIGNED_IN,
      "api_call:sessions_page": { ok: SESSIONS },
      "api_call:support_page": { ok: REQUESTS },
      "api_call:support_create": { ok: { id: "9f8e7d6c-5b4a-4000-8000-000000000003" } },
      "api_call:account_export": exportPage(),
      ...overrides,
    },
  });
  await opened(opening.page);
  return opening;
}

const form = (page: Page) => region(page, "Contact support");
const status = (page: Page, text: string) => page.getByRole("status").filter({ hasText: text });

describe("contact support", () => {
  it("needs a subject and a message that are more than spaces, and sends them as typed", async () => {
    const { page, finish } = await openSupport();
    const send = button(page, "Send request");
    await form(page).getByLabel("Subject").fill("   ");
    await form(page).getByLabel("Message").fill("Hello");
    expect(await send.isDisabled()).toBe(true);
    await form(page).getByLabel("Subject").fill("  Payout timing  ");
    await form(page).getByLabel("Request category").selectOption({ label: "Payment or payout help" });
    await send.click();
    await status(page, "Request received: 9f8e7d6c. Responses appear in your inbox below.").waitFor();
    const [request] = await sent(page, "api_call:support_create");
    expect(request).toMatchObject({ category: "payment", subject: "  Payout timing  ", message: "Hello" });
    expect(await form(page).getByLabel("Subject").inputValue()).toBe("");
    expect(await sent(page, "api_call:support_page")).toHaveLength(2);
    await finish();
  });

  it("keeps the key for a retry after a failure and renews it after success or a change", async () => {
    const { page, finish } = await openSupport({ "api_call:support_create": { error: "support_daily_limit" } });
    await form(page).getByLabel("Subject").fill("Help");
    await form(page).getByLabel("Message").fill("Please");
    await button(page, "Send request").click();
    await page.getByText("You have sent the most support requests allowed today. Try again tomorrow.").waitFor();
    await bridge.restore(page, "api_call:support_create");
    await bridge.reply(page, "api_call:support_create", { ok: { id: "9f8e7d6c-5b4a-4000-8000-000000000003" } });
    await button(page, "Send request").click();
    await status(page, "Request received: 9f8e7d6c.").waitFor();
    await form(page).getByLabel("Subject").fill("Help");
    await form(page).getByLabel("Message").fill("Please");
    await button(page, "Send request").click();
    await expect.poll(async () => (await sent(page, "api_call:support_create")).length).toBe(3);
    const keys = (await sent(page, "api_call:support_create")).map((request) => request.idempotency_key);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[1]);
    await finish();
  });

  it("lists requests with their state, line breaks and answers", async () => {
    const { page, finish } = await openSupport();
    const list = region(page, "Your requests");
    await list.getByRole("heading", { name: "Payout question" }).waitFor();
    await list.getByText("Resolved").waitFor();
    await list.getByText("escalated").waitFor();
    await list.getByText("Answered here.").waitFor();
    expect(await list.getByText(/First line/).innerText()).toBe("First line\nSecond line");
    await finish();
  });
});

describe("account deletion", () => {
  it("pauses delivery first, keeps the key after a failure and sends the fixed request", async () => {
    const { page, finish } = await openSupport({ "api_call:support_create": { error: "Failed to fetch" } });
    await button(page, "Request account deletion").click();
    const dialog = page.getByRole("dialog", { name: "Request account deletion?" });
    await dialog.getByRole("button", { name: "Confirm deletion request" }).click();
    await page.getByText("Could not reach the service. Check your connection and retry.").waitFor();
    expect((await sent(page, "preferences_set"))[0]).toMatchObject({ preferences: { enabled: false } });

    await bridge.reply(page, "api_call:support_create", { ok: { id: "9f8e7d6c-5b4a-4000-8000-000000000003" } });
    await bridge.reply(page, "api_call:me", { ok: { ...ACCOUNT, closure_requested_at: "2027-03-05T10:00:00Z" } });
    await dialog.getByRole("button", { name: "Confirm deletion request" }).click();
    await status(page, "Deletion request received. Read its status and responses in your inbox.").waitFor();
    const requests = await sent(page, "api_call:support_create");
    expect(requests[1]).toEqual({
      idempotency_key: requests[0].idempotency_key,
      category: "deletion",
      subject: "Account deletion request",
      message: "Please process my account deletion request and explain any outstanding balances and required financial record retention.",
    });
    expect(await button(page, "Deletion requested").isDisabled()).toBe(true);
    await finish();
  });

  it("is cancelled, and deletion can be requested again", async () => {
    const requested = { ok: { ...ACCOUNT, closure_requested_at: "2027-03-05T10:00:00Z" } };
    const { page, finish } = await openSupport({ "api_call:me": requested });
    await page.getByText("Your deletion request pauses new ads and campaigns. You can still resolve balances and contact support.").waitFor();
    await bridge.reply(page, "api_call:me", { ok: ACCOUNT });
    await button(page, "Cancel deletion request").click();
    await status(page, "Deletion request cancelled. Ads stay paused until you resume.").waitFor();
    expect(await sent(page, "api_call:support_cancel_deletion")).toHaveLength(1);
    await button(page, "Request account deletion").waitFor();
    await finish();
  });
});

describe("a restricted account", () => {
  it("asking for the Overview sees the Support page with Security, its sessions and sign-out", async () => {
    const { page, finish } = await openSupport(
      { "api_call:me": { error: "account_suspended" }, "api_call:account_access": { ok: { ...ACCOUNT, restricted: true } } },
      "Overview",
    );
    await region(page, "Your account is paused").waitFor();
    await region(page, "Security").waitFor();
    await region(page, "Sign-in sessions").waitFor();
    await region(page, "Contact support").waitFor();
    await region(page, "Your account data").waitFor();
    // Support's heading, without Overview's "New campaign".
    await page.getByRole("heading", { level: 1, name: "Help when you need it." }).waitFor();
    expect(await button(page, "New campaign").count()).toBe(0);
    expect(await region(page, "Your account is paused").getByRole("button", { name: "Sign out" }).count()).toBe(1);
    await finish();
  });
});

describe("the account export", () => {
  it("saves the collected document and says so", async () => {
    const { page, finish } = await openSupport({ "api_call:account_export": exportPage([{ id: 1 }]) });
    await button(page, "Export account records").click();
    await status(page, "Account export saved.").waitFor();
    expect(await sent(page, "api_call:account_export")).toHaveLength(17);
    const [saved] = await sent(page, "save_account_export");
    const document = JSON.parse(String(saved.content));
    expect(Object.keys(document)).toEqual(["format", "user_id", "email", "collected_from", "collected_until", "note", "data"]);
    expect(document.data.factor_trust).toEqual([{ id: 1 }]);
    await finish();
  });

  it("shows “Export cancelled.” when the save panel is cancelled", async () => {
    const { page, finish } = await openSupport({ save_account_export: { ok: false } });
    await button(page, "Export account records").click();
    await status(page, "Export cancelled.").waitFor();
    await finish();
  });

  it("stops a repeating cursor with its error and clears its progress", async () => {
    const { page, finish } = await openSupport({ "api_call:account_export": exportPage([], "same") });
    await button(page, "Export account records").click();
    await page.getByText("Export pagination stopped. Please retry.").waitFor();
    expect(await sent(page, "save_account_export")).toHaveLength(0);
    expect(await page.locator(".support-status").count()).toBe(0);
    await finish();
  });

  it("asks for verification when the backend wants a step-up, and saves nothing", async () => {
    const { page, finish } = await openSupport({ "api_call:account_export": { error: "mfa_required" } });
    await button(page, "Export account records").click();
    await page.getByRole("dialog", { name: "Verify it's you" }).waitFor();
    expect(await sent(page, "api_call:account_export")).toHaveLength(1);
    expect(await sent(page, "save_account_export")).toHaveLength(0);
    await finish();
  });

  it("stops after the current page when the Support tab is left, without a message", async () => {
    const { page, finish } = await openSupport();
    await bridge.hold(page, "api_call:account_export");
    await button(page, "Export account records").click();
    await status(page, "Collecting saved offers…").waitFor();
    await page.getByRole("button", { name: "Reports" }).first().click();
    expect(await bridge.release(page, "api_call:account_export")).toBe(1);
    await page.getByRole("button", { name: "Support" }).first().click();
    await region(page, "Your account data").waitFor();
    expect(await sent(page, "api_call:account_export")).toHaveLength(1);
    expect(await sent(page, "save_account_export")).toHaveLength(0);
    expect(await page.locator(".notice").count()).toBe(0);
    await finish();
  });
});
