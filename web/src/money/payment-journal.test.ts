import { beforeEach, describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/memory-storage";
import {
  AMOUNT_CHANGED_TEXT,
  beginPayment,
  CONFLICT_TEXT,
  FINISH_TEXT,
  finishPayment,
  INVALID_REQUEST_TEXT,
  OTHER_REQUEST_TEXT,
  paymentKey,
  PROVIDER_CHANGED_TEXT,
  readPayment,
  STORAGE_TEXT,
  UNREADABLE_TEXT,
  type PaymentEntry,
} from "./payment-journal";

const SCOPE = "https://backend.example.test/test/user-1";
const CAMPAIGN = "3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607";
const KEY_A = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
const KEY_B = "b1b2c3d4-e5f6-4a7b-9c9d-0e1f2a3b4c5d";
const OLDER = `quellmark.payment.v1:${SCOPE}:checkout:${CAMPAIGN}`;
const CURRENT = paymentKey(SCOPE, "checkout", CAMPAIGN);

const entry = (payload: Partial<PaymentEntry["payload"]> = {}, fields: Record<string, unknown> = {}) =>
  JSON.stringify({
    version: 1,
    kind: "checkout",
    created_at: "2026-12-16T08:00:00.000Z",
    payload: { idempotency_key: KEY_A, amount_micros: 5_000_000, campaign_id: CAMPAIGN, ...payload },
    ...fields,
  });

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
});

describe("reading the payment journal", () => {
  it("moves an entry of the older key to the current key on first read", () => {
    storage.items.set(OLDER, entry());
    expect(readPayment(storage, SCOPE, "checkout", CAMPAIGN)?.payload.idempotency_key).toBe(KEY_A);
    expect([...storage.items.keys()]).toEqual([CURRENT]);
    expect(readPayment(storage, SCOPE, "checkout", CAMPAIGN)?.payload.idempotency_key).toBe(KEY_A);
  });

  it("blocks with the conflict message when both keys hold different requests", () => {
    storage.items.set(OLDER, entry());
    storage.items.set(CURRENT, entry({ idempotency_key: KEY_B }));
    expect(() => readPayment(storage, SCOPE, "checkout", CAMPAIGN)).toThrow(CONFLICT_TEXT);
  });

  it("gives the storage message when a move cannot be written", () => {
    storage.items.set(OLDER, entry());
    storage.dropsWrites = true;
    expect(() => readPayment(storage, SCOPE, "checkout", CAMPAIGN)).toThrow(STORAGE_TEXT);
  });

  it.each<[string, string]>([
    ["not JSON", "{"],
    ["another version", entry({}, { version: 2 })],
    ["another kind", entry({}, { kind: "fund_test" })],
    ["a creation time that does not parse", entry({}, { created_at: "yesterday" })],
    ["a key of no UUID version", entry({ idempotency_key: "a1b2c3d4-e5f6-0a7b-8c9d-0e1f2a3b4c5d" })],
    ["a key of another variant", entry({ idempotency_key: "a1b2c3d4-e5f6-4a7b-cc9d-0e1f2a3b4c5d" })],
    ["a fraction of a cent", entry({ amount_micros: 5_000_001 })],
    ["more than €1,000", entry({ amount_micros: 1_000_010_000 })],
    ["another campaign", entry({ campaign_id: KEY_B })],
    ["an unknown provider", entry({ provider: "paypal" as "whop" })],
  ])("refuses an entry with %s", (_name, text) => {
    storage.items.set(CURRENT, text);
    expect(() => readPayment(storage, SCOPE, "checkout", CAMPAIGN)).toThrow(UNREADABLE_TEXT);
  });

  it("accepts an upper-case key and a stored \"stripe\" provider", () => {
    storage.items.set(CURRENT, entry({ idempotency_key: KEY_A.toUpperCase(), provider: "stripe" }));
    expect(readPayment(storage, SCOPE, "checkout", CAMPAIGN)).not.toBeNull();
  });

  it("gives the storage message when the storage throws", () => {
    storage.throws = true;
    expect(() => readPayment(storage, SCOPE, "checkout", CAMPAIGN)).toThrow(STORAGE_TEXT);
  });
});

describe("beginning a payment request", () => {
  const request = { scope: SCOPE, kind: "checkout" as const, amount: 5_000_000, campaign: CAMPAIGN };

  it("writes a new entry with a fresh key and the Whop provider only when asked", () => {
    const made = beginPayment(storage, { ...request, provider: "whop" }, { newKey: () => KEY_A });
    expect(made.payload).toEqual({ idempotency_key: KEY_A, amount_micros: 5_000_000, campaign_id: CAMPAIGN, provider: "whop" });
    expect(beginPayment(new MemoryStorage(), request, { newKey: () => KEY_B }).payload).not.toHaveProperty("provider");
    expect(readPayment(storage, SCOPE, "checkout", CAMPAIGN)).toEqual(made);
  });

  it("returns the pending entry unchanged, unless it is asked to change it", () => {
    const first = beginPayment(storage, request, { newKey: () => KEY_A });
    expect(beginPayment(storage, request, { newKey: () => KEY_B })).toEqual(first);
    expect(() => beginPayment(storage, { ...request, requestKey: KEY_B })).toThrow(OTHER_REQUEST_TEXT);
    expect(() => beginPayment(storage, { ...request, amount: 6_000_000 })).toThrow(AMOUNT_CHANGED_TEXT);
    expect(() => beginPayment(storage, { ...request, provider: "whop" })).toThrow(PROVIDER_CHANGED_TEXT);
  });

  it.each<[string, Partial<typeof request> & { requestKey?: string }]>([
    ["an amount of no whole cents", { amount: 5_000_001 }],
    ["a campaign that is no UUID", { campaign: "campaign-1" }],
    ["a request key that is no UUID", { requestKey: "key" }],
    ["a withdrawal for a campaign", { kind: "withdraw" as never }],
  ])("refuses %s", (_name, change) => {
    expect(() => beginPayment(storage, { ...request, ...change })).toThrow(INVALID_REQUEST_TEXT);
    expect(storage.items.size).toBe(0);
  });

  it("gives the storage message when the write is dropped, so nothing is sent", () => {
    storage.dropsWrites = true;
    expect(() => beginPayment(storage, request)).toThrow(STORAGE_TEXT);
  });
});

describe("finishing a payment request", () => {
  it("removes the entry it was given, and only that one", () => {
    const first = beginPayment(storage, { scope: SCOPE, kind: "withdraw", amount: 20_000_000 }, { newKey: () => KEY_A });
    const other: PaymentEntry = { ...first, payload: { ...first.payload, idempotency_key: KEY_B } };
    expect(() => finishPayment(storage, SCOPE, other)).toThrow(FINISH_TEXT);
    finishPayment(storage, SCOPE, first);
    expect(storage.items.size).toBe(0);
  });

  it("clears the older key as well when a move stopped between its write and its removal", () => {
    storage.items.set(CURRENT, entry());
    storage.items.set(OLDER, entry());
    const pending = readPayment(storage, SCOPE, "checkout", CAMPAIGN)!;
    finishPayment(storage, SCOPE, pending);
    expect(storage.items.size).toBe(0);
    // The confirmed request does not come back; the next request starts afresh.
    expect(readPayment(storage, SCOPE, "checkout", CAMPAIGN)).toBeNull();
    const next = beginPayment(storage, { scope: SCOPE, kind: "checkout", amount: 5_000_000, campaign: CAMPAIGN }, { newKey: () => KEY_B });
    expect(next.payload.idempotency_key).toBe(KEY_B);
  });

  it("reports a removal the storage did not keep", () => {
    const first = beginPayment(storage, { scope: SCOPE, kind: "withdraw", amount: 20_000_000 });
    storage.dropsWrites = true;
    expect(() => finishPayment(storage, SCOPE, first)).toThrow(FINISH_TEXT);
  });
});
