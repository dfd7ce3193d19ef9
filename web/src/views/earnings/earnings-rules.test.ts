import { describe, expect, it } from "vitest";
import type { AccountSummary } from "../../client/account";
import { accountMoney } from "../../money/account-money";
import { money } from "../../money/amount";
import { payoutProgress, pendingDays, withdrawalStatusLabel } from "./earnings-labels";
import { FINISH_SETUP_TEXT, PROVIDER_PAUSED_TEXT, startingWithdrawalProvider, withdrawalBlock } from "./withdrawal-rules";

const summary = (fields: Record<string, unknown> = {}) =>
  accountMoney(<AccountSummary>{
    user_id: "user-1",
    environment: "test",
    restricted: false,
    closure_requested_at: null,
    available_micros: 30_000_000,
    settings: { withdrawal_min_micros: 10_000_000 },
    payments: { payouts_available: true, payout_processing_available: true, whop: { enabled: true, payouts_available: true, payout_processing_available: true } },
    ...fields,
  });

describe("first payout", () => {
  it("reads €7.50 released toward the €10.00 minimum, €2.50 to go, at three quarters", () => {
    const progress = payoutProgress(7_500_000, 10_000_000);
    expect([money(progress.value), money(progress.max), money(progress.left)]).toEqual(["€7.50", "€10.00", "€2.50"]);
    expect(progress.value / progress.max).toBe(0.75);
  });

  it("shows a minimum of 0 as reached, never as NaN", () => {
    expect(payoutProgress(0, 0)).toEqual({ value: 1, max: 1, left: 0 });
  });

  it("counts the holding period in days, 7 when the account does not say", () => {
    expect(pendingDays(summary().pendingSeconds)).toBe(7);
    expect(pendingDays(summary({ settings: { pending_seconds: 259_200 } }).pendingSeconds)).toBe(3);
  });
});

describe("withdrawal status", () => {
  it.each<[Record<string, unknown>, string]>([
    [{ state: "paid", failure_reason: "payout_failed_reversal_required" }, "Bank return under review"],
    [{ state: "requested", provider: "whop", failure_reason: "payout_failed_reversal_required" }, "Bank return under review"],
    [{ state: "failed", failure_reason: "whop_transfer_failed_review" }, "Whop transfer under review"],
    [{ state: "paid", provider: "whop" }, "Sent to Whop"],
    [{ state: "transferred", provider: "whop" }, "Awaiting Whop confirmation"],
    [{ state: "transferred", provider: "stripe" }, "Awaiting bank confirmation"],
    [{ state: "failed" }, "Returned to balance"],
    [{ state: "on_hold" }, "on_hold"],
  ])("%j reads %s", (record, label) => {
    expect(withdrawalStatusLabel(record as never)).toBe(label);
  });
});

describe("withdrawal blocking rules", () => {
  const live = { environment: "live" };
  const readyStripe = { payout_account: { ready: true } };
  it.each<[string, string, Record<string, unknown>, "stripe" | "whop", string]>([
    ["a test account through Stripe needs no payout account", "20", {}, "stripe", ""],
    ["a live account without one is held", "20", live, "stripe", FINISH_SETUP_TEXT],
    ["a live account with a ready one is not", "20", { ...live, ...readyStripe }, "stripe", ""],
    ["an entry of three decimals", "20.005", {}, "stripe", "Enter an amount with up to two decimal places."],
    ["below the minimum", "9.99", {}, "stripe", "The minimum withdrawal is €10.00."],
    ["above the available balance", "30.01", {}, "stripe", "You need more available earnings for this amount."],
    ["a review not yet approved", "20", { settings: { payout_review_required: true } }, "stripe", "Your recipient account needs review. Contact Support before withdrawing."],
    ["Stripe processing paused, with its reason", "20", { ...live, ...readyStripe, payments: { payouts_available: true }, payment_status: { withdrawal_reason: "Bank transfers resume Monday." } }, "stripe", "Bank transfers resume Monday."],
    ["Whop processing paused", "20", { payments: { whop: { enabled: true } } }, "whop", PROVIDER_PAUSED_TEXT],
    ["Whop in a test account still needs its account", "20", {}, "whop", FINISH_SETUP_TEXT],
  ])("%s", (_name, amount, fields, provider, block) => {
    expect(withdrawalBlock(amount, summary(fields), provider)).toBe(block);
  });

  it("starts with Whop only when its account is ready and Stripe's is not", () => {
    expect(startingWithdrawalProvider(summary({ whop_account: { ready: true } }))).toBe("whop");
    expect(startingWithdrawalProvider(summary({ whop_account: { ready: true }, ...readyStripe }))).toBe("stripe");
    expect(startingWithdrawalProvider(summary())).toBe("stripe");
  });
});
