// The Earnings tab on the mock bridge: the first-payout progress, the withdrawal form's blocking
// rules and its journal, which confirms a saved request through its receipt.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { MockReply } from "../src/testing/mock-bridge";
import { useHarness } from "./harness";
import { ACCOUNT, bridge, button, opened, region, SIGNED_IN, sent as sentPayloads } from "./workspace-page";

const harness = useHarness();

const SCOPE = "https://project.example.test/test/user-1";
const WITHDRAW_KEY = `orvane.payment.v1:${SCOPE}:withdraw:`;
const SAVED_KEY = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";

const summary = (fields: Record<string, unknown> = {}) => ({
  ...ACCOUNT,
  available_micros: 30_000_000,
  pending_micros: 1_234,
  withdrawal_micros: 0,
  paid_micros: 0,
  settings: { withdrawal_min_micros: 10_000_000 },
  payments: { countries: ["DE"], payouts_available: true, payout_processing_available: true, whop: { enabled: false } },
  payout_account: null,
  payout_setup: null,
  ...fields,
});

/** Opens Earnings for the account; `saved` is the withdrawal journal's entry before the page loads. */
async function earnings(me: Record<string, unknown>, saved?: unknown, overrides: Record<string, MockReply> = {}) {
  const opening = await harness.open("/?tab=Earnings", { overrides: { ...SIGNED_IN, "api_call:me": { ok: me }, ...overrides } });
  const { page } = opening;
  await opened(page);
  await page.evaluate(
    ([key, saved]) => {
      localStorage.clear();
      if (saved !== null) localStorage.setItem(key, JSON.stringify(saved));
    },
    [WITHDRAW_KEY, saved ?? null] as const,
  );
  await page.reload();
  await opened(page);
  return opening;
}

const form = (page: Page) => page.getByRole("form", { name: "Request a withdrawal" });
const calls = (page: Page, action: string) => sentPayloads(page, `api_call:${action}`);

describe("first payout", () => {
  it("reads €7.50 released toward the €10.00 minimum, €2.50 to go, bar at three quarters, 7 days", async () => {
    const { page, finish } = await earnings(summary({ available_micros: 7_500_000 }));
    const panel = region(page, "Your first payout");
    await expect(panel.getByText("released toward").textContent()).resolves.toBe("€7.50 released toward the €10.00 minimum. €2.50 to go.");
    const bar = panel.getByRole("progressbar", { name: "Released earnings toward your first payout" });
    await expect(bar.evaluate((element: HTMLProgressElement) => element.position)).resolves.toBe(0.75);
    await panel.getByText("eligible after 7 days.").waitFor();
    // Whop not enabled yet: its button reads "Coming soon" and stays disabled.
    await expect(button(page, "Coming soon").isDisabled()).resolves.toBe(true);
    await finish();
  });

  it("shows a minimum of 0 as a full bar and 3 days for 259,200 seconds", async () => {
    const { page, finish } = await earnings(summary({ available_micros: 0, settings: { withdrawal_min_micros: 0, pending_seconds: 259_200 } }));
    const panel = region(page, "Your first payout");
    await expect(panel.getByRole("progressbar").evaluate((element: HTMLProgressElement) => element.position)).resolves.toBe(1);
    await panel.getByText("eligible after 3 days.").waitFor();
    await finish();
  });
});

describe("withdrawal form", () => {
  it.each([
    ["20", "20"],
    ["20 with spaces around it", " 20 "],
  ])("lets a test account withdraw %s through Stripe without a payout account and journals the request", async (_name, amount) => {
    const { page, finish } = await earnings(summary(), undefined, { "api_call:financial_request_status": { ok: null } });
    await form(page).getByRole("textbox", { name: "Amount in EUR" }).fill(amount);
    await form(page).getByText("This amount is available to request.").waitFor();
    await bridge.hold(page, "api_call:withdraw");
    await button(page, "Request withdrawal ↗").click();
    await expect.poll(() => calls(page, "withdraw")).toHaveLength(1);
    const [payload] = (await calls(page, "withdraw")) as Record<string, unknown>[];
    expect(payload).toEqual({ idempotency_key: expect.any(String), amount_micros: 20_000_000 });
    const saved = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)!), WITHDRAW_KEY);
    expect(saved.payload).toEqual(payload);
    await bridge.release(page, "api_call:withdraw", { ok: {} });
    await page.getByText("Withdrawal requested. You can follow its status below.").waitFor();
    await expect(page.evaluate((key) => localStorage.getItem(key), WITHDRAW_KEY)).resolves.toBeNull();
    await finish();
  });

  it("gives up a withdrawal refused for the balance that the server never recorded; a smaller one is a new request", async () => {
    const { page, finish } = await earnings(summary(), undefined, {
      "api_call:financial_request_status": { ok: null },
      "api_call:withdraw": { error: "insufficient_available_balance" },
    });
    const amount = form(page).getByRole("textbox", { name: "Amount in EUR" });
    await amount.fill("20");
    await button(page, "Request withdrawal ↗").click();
    await form(page).getByText("Your available balance is too low for this withdrawal. Choose a smaller amount.").waitFor();
    // The receipt was asked for once more before the request was given up.
    expect(await calls(page, "financial_request_status")).toHaveLength(2);
    await expect(page.evaluate((key) => localStorage.getItem(key), WITHDRAW_KEY)).resolves.toBeNull();
    await expect(amount.isDisabled()).resolves.toBe(false);

    await bridge.reply(page, "api_call:withdraw", { ok: {} });
    await amount.fill("15");
    await button(page, "Request withdrawal ↗").click();
    await page.getByText("Withdrawal requested. You can follow its status below.").waitFor();
    const withdrawals = (await calls(page, "withdraw")) as { idempotency_key: string; amount_micros: number }[];
    expect(withdrawals.map((payload) => payload.amount_micros)).toEqual([20_000_000, 15_000_000]);
    expect(withdrawals[1].idempotency_key).not.toBe(withdrawals[0].idempotency_key);
    await finish();
  });

  it("holds a live account without a ready payout account", async () => {
    const { page, finish } = await earnings(summary({ environment: "live" }));
    await form(page).getByRole("textbox", { name: "Amount in EUR" }).fill("20");
    await form(page).getByText("Finish payout account setup before withdrawing.").waitFor();
    await expect(button(page, "Request withdrawal ↗").isDisabled()).resolves.toBe(true);
    await finish();
  });

  it("confirms a saved 20-euro withdrawal after the balance dropped, without sending it again", async () => {
    const entry = { version: 1, kind: "withdraw", created_at: "2026-12-16T08:00:00.000Z", payload: { idempotency_key: SAVED_KEY, amount_micros: 20_000_000 } };
    const receipt = { idempotency_key: SAVED_KEY, campaign_id: null, amount_micros: 20_000_000, state: "requested" };
    const { page, finish } = await earnings(summary({ available_micros: 5_000_000 }), entry, {
      "api_call:financial_request_status": { ok: receipt },
    });
    await form(page).getByText("A previous request for €20.00 needs confirmation.", { exact: false }).waitFor();
    await expect(form(page).getByRole("textbox", { name: "Amount in EUR" }).inputValue()).resolves.toBe("20.00");
    await button(page, "Confirm previous withdrawal").click();
    await page.getByText("Previous withdrawal confirmed: €20.00. Its status is shown below.").waitFor();
    expect(await calls(page, "withdraw")).toHaveLength(0);
    await expect(page.evaluate((key) => localStorage.getItem(key), WITHDRAW_KEY)).resolves.toBeNull();
    await finish();
  });
});

describe("histories", () => {
  it("lists displays and withdrawals with their labels, and opens a display's offer", async () => {
    const displays = [
      { id: "placement-1", created_at: "2026-12-15T10:00:00.000Z", state: "completed", creative: { headline: "Fresh coffee", delivery_kind: "paid" }, earning_micros: 2_000, released_at: null, available_after: "2026-12-22T10:00:00.000Z" },
      { id: "placement-2", created_at: "2026-12-14T10:00:00.000Z", state: "cancelled", creative: { headline: "Trail maps" }, delivery_kind: "promo", earning_micros: 0 },
    ];
    const withdrawals = [{ id: "9f8e7d6c-0000-4000-8000-000000000001", created_at: "2026-12-10T10:00:00.000Z", amount_micros: 20_000_000, state: "paid", provider: "stripe", failure_reason: "payout_failed_reversal_required" }];
    const { page, finish } = await earnings(summary(), undefined, {
      "api_call:history_page": { ok: { items: displays, next_cursor: "25" } },
      "api_call:withdrawals_page": { ok: { items: withdrawals, next_cursor: null } },
    });
    const history = region(page, "Display history");
    await history.getByText("€0.0020").waitFor();
    await history.getByText("Interrupted", { exact: true }).waitFor();
    await history.getByText("Promo credit · no earnings").waitFor();
    await history.getByText("Pending", { exact: true }).waitFor();
    await button(page, "Load older displays").waitFor();
    const withdrawalRows = region(page, "Withdrawal history");
    await withdrawalRows.getByText("Bank return under review").waitFor();
    await withdrawalRows.getByText("Request 9f8e7d6c").waitFor();
    await page.getByRole("button", { name: "View offer: Fresh coffee" }).click();
    await expect.poll(() => calls(page, "offer_open")).toEqual([{ placement_id: "placement-1" }]);
    await finish();
  });
});
