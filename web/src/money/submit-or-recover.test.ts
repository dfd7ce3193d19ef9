import { describe, expect, it, vi } from "vitest";
import { CommandError } from "../bridge/reason-text";
import { FINISH_TEXT, type PaymentEntry } from "./payment-journal";
import { RECEIPT_MISMATCH_TEXT, submitOrRecover } from "./submit-or-recover";

const CAMPAIGN = "3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607";
const KEY = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
const checkout: PaymentEntry = {
  version: 1,
  kind: "checkout",
  created_at: "2026-12-16T08:00:00.000Z",
  payload: { idempotency_key: KEY, amount_micros: 5_000_000, campaign_id: CAMPAIGN },
};
const withdrawal: PaymentEntry = { ...checkout, kind: "withdraw", payload: { idempotency_key: KEY, amount_micros: 20_000_000 } };
const receiptOf = (entry: PaymentEntry, fields: Record<string, unknown> = {}) => ({ ...entry.payload, ...fields });

/** Each action answers its reply; a list answers one item per call. */
function server(replies: Record<string, unknown>) {
  const calls: [string, Record<string, unknown>][] = [];
  const call = vi.fn(async (action: string, payload: Record<string, unknown>) => {
    calls.push([action, payload]);
    const given = replies[action];
    const reply = Array.isArray(given) ? given.shift() : given;
    if (reply instanceof Error) throw reply;
    return reply;
  });
  return { call, calls, finish: vi.fn() };
}

describe("submit or recover", () => {
  it("sends a request the server never received, and finishes a withdrawal once answered", async () => {
    const { call, calls, finish } = server({ financial_request_status: null, withdraw: {} });
    await expect(submitOrRecover(withdrawal, call, finish)).resolves.toEqual({ sent: true });
    expect(calls).toEqual([
      ["financial_request_status", { kind: "withdraw", idempotency_key: KEY }],
      ["withdraw", withdrawal.payload],
    ]);
    expect(finish).toHaveBeenCalledWith(withdrawal);
  });

  it("finishes a withdrawal the server already has (after the balance dropped) without sending it again", async () => {
    const { call, calls, finish } = server({ financial_request_status: receiptOf(withdrawal, { campaign_id: null }) });
    await expect(submitOrRecover(withdrawal, call, finish)).resolves.toHaveProperty("receipt");
    expect(calls.map(([action]) => action)).toEqual(["financial_request_status"]);
    expect(finish).toHaveBeenCalled();
  });

  it("keeps an unpaid checkout and answers its page; a paid one is finished without a second checkout", async () => {
    const unpaid = server({ financial_request_status: receiptOf(checkout, { state: "created" }), checkout: { url: "https://checkout.stripe.test/c/1" } });
    await expect(submitOrRecover(checkout, unpaid.call, unpaid.finish)).resolves.toEqual({ url: "https://checkout.stripe.test/c/1" });
    expect(unpaid.finish).not.toHaveBeenCalled();

    const paid = server({ financial_request_status: receiptOf(checkout, { state: "paid" }) });
    await expect(submitOrRecover(checkout, paid.call, paid.finish)).resolves.toHaveProperty("receipt");
    expect(paid.calls.map(([action]) => action)).toEqual(["financial_request_status"]);
    expect(paid.finish).toHaveBeenCalled();
  });

  it.each<[string, Record<string, unknown>]>([
    ["another amount", { amount_micros: 6_000_000 }],
    ["another campaign", { campaign_id: KEY }],
    ["another provider", { provider: "whop" }],
    ["a third provider", { provider: "paypal" }],
    ["another key", { idempotency_key: "b1b2c3d4-e5f6-4a7b-9c9d-0e1f2a3b4c5d" }],
  ])("stops on a receipt with %s and keeps the entry", async (_name, fields) => {
    const { call, calls, finish } = server({ financial_request_status: receiptOf(checkout, fields) });
    await expect(submitOrRecover(checkout, call, finish)).rejects.toThrow(RECEIPT_MISMATCH_TEXT);
    expect(calls).toHaveLength(1);
    expect(finish).not.toHaveBeenCalled();
  });

  it("finishes an expired checkout and keeps the entry on any other failure", async () => {
    // An expired checkout was never paid: its receipt still reads "created", and the checkout sent
    // again is refused.
    const expired = server({ financial_request_status: receiptOf(checkout, { state: "created" }), checkout: new CommandError("checkout_expired") });
    await expect(submitOrRecover(checkout, expired.call, expired.finish)).resolves.toEqual({ expired: true });
    expect(expired.calls.map(([action]) => action)).toEqual(["financial_request_status", "checkout"]);
    expect(expired.finish).toHaveBeenCalled();

    const offline = server({ financial_request_status: null, checkout: new CommandError("Failed to fetch") });
    await expect(submitOrRecover(checkout, offline.call, offline.finish)).rejects.toThrow("Failed to fetch");
    expect(offline.finish).not.toHaveBeenCalled();
  });

  it("confirms a Stripe entry by a receipt that names Stripe or no provider", async () => {
    for (const fields of [{}, { provider: "stripe" }]) {
      const { call, finish } = server({ financial_request_status: receiptOf(checkout, { state: "paid", ...fields }) });
      await expect(submitOrRecover(checkout, call, finish)).resolves.toHaveProperty("receipt");
    }
  });
});

const entries: Record<PaymentEntry["kind"], PaymentEntry> = { withdraw: withdrawal, checkout, fund_test: { ...checkout, kind: "fund_test" } };
const statusOf = (entry: PaymentEntry) => ["financial_request_status", { kind: entry.kind, idempotency_key: KEY }];

const GIVEN_UP = "given up: the server still has no receipt after the refusal";
const KEPT = "kept for recovery";

describe("a refused request", () => {
  it.each<[PaymentEntry["kind"], string, string]>([
    ["withdraw", "insufficient_available_balance", GIVEN_UP],
    ["withdraw", "payout_setup_required", GIVEN_UP],
    ["withdraw", "payout_processing_disabled", GIVEN_UP],
    ["withdraw", "payout_review_required", GIVEN_UP],
    ["withdraw", "live_mode_not_ready", GIVEN_UP],
    ["checkout", "live_mode_not_ready", GIVEN_UP],
    ["checkout", "campaign_stopped", GIVEN_UP],
    ["checkout", "funding_order_limit", GIVEN_UP],
    ["fund_test", "campaign_archived", GIVEN_UP],
    ["fund_test", "account_suspended", GIVEN_UP],
    ["withdraw", "mfa_required", KEPT],
    ["withdraw", "policy_required", KEPT],
    ["withdraw", "policy_version_mismatch", KEPT],
    ["withdraw", "idempotency_conflict", KEPT],
    ["withdraw", "obsolete_request", KEPT],
    ["withdraw", "invalid_session", KEPT],
    ["withdraw", "Failed to fetch", KEPT],
    ["withdraw", "waiting for the next server check", KEPT],
    ["withdraw", "campaign_stopped", KEPT],
    ["checkout", "insufficient_available_balance", KEPT],
    ["checkout", "campaign_changed", KEPT],
    ["checkout", "Something else went wrong.", KEPT],
  ])("%s failing with %s is %s", async (kind, failure, outcome) => {
    const entry = entries[kind];
    const { call, calls, finish } = server({ financial_request_status: [null, null], [entry.kind]: new CommandError(failure) });
    await expect(submitOrRecover(entry, call, finish)).rejects.toThrow(failure);
    const sent = [statusOf(entry), [entry.kind, entry.payload]];
    expect(calls).toEqual(outcome === GIVEN_UP ? [...sent, statusOf(entry)] : sent);
    expect(finish.mock.calls).toEqual(outcome === GIVEN_UP ? [[entry]] : []);
  });

  it("reads as the refusal when its entry was given up or replaced in another tab meanwhile", async () => {
    const { call } = server({ financial_request_status: [null, null], withdraw: new CommandError("insufficient_available_balance") });
    const finish = vi.fn(() => {
      throw new CommandError(FINISH_TEXT);
    });
    await expect(submitOrRecover(withdrawal, call, finish)).rejects.toThrow("insufficient_available_balance");
    expect(finish).toHaveBeenCalledWith(withdrawal);
  });

  it("stays pending when the receipt appears after all, or cannot be read", async () => {
    for (const second of [receiptOf(withdrawal, { campaign_id: null }), new CommandError("Failed to fetch")]) {
      const { call, calls, finish } = server({
        financial_request_status: [null, second],
        withdraw: new CommandError("insufficient_available_balance"),
      });
      await expect(submitOrRecover(withdrawal, call, finish)).rejects.toThrow("insufficient_available_balance");
      expect(calls).toHaveLength(3);
      expect(finish).not.toHaveBeenCalled();
    }
  });
});
