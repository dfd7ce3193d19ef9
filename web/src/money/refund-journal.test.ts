import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/memory-storage";
import { readRefund, refundKey, REFUND_SAVE_TEXT, REFUND_UNREADABLE_TEXT, removeRefund, saveRefund } from "./refund-journal";

const SCOPE = "https://backend.example.test/live/user-1";
const entry = { idempotency_key: "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", order_id: "order-1", payment_id: "pay-1", amount_micros: 10_000 };

describe("refund journal", () => {
  it("keeps a request until it is removed", () => {
    const storage = new MemoryStorage();
    expect(readRefund(storage, SCOPE, "order-1")).toBeNull();
    saveRefund(storage, SCOPE, entry);
    expect(readRefund(storage, SCOPE, "order-1")).toEqual(entry);
    removeRefund(storage, SCOPE, entry);
    expect(readRefund(storage, SCOPE, "order-1")).toBeNull();
  });

  it("leaves another request saved for the order since", () => {
    const storage = new MemoryStorage();
    const since = { ...entry, idempotency_key: "b2c3d4e5-f6a7-4b8c-9d0e-1f2a3b4c5d6e" };
    saveRefund(storage, SCOPE, since);
    removeRefund(storage, SCOPE, entry);
    expect(readRefund(storage, SCOPE, "order-1")).toEqual(since);
  });

  it.each<[string, unknown]>([
    ["another order", { ...entry, order_id: "order-2" }],
    ["an upper-case key", { ...entry, idempotency_key: entry.idempotency_key.toUpperCase() }],
    ["a numeric payment id", { ...entry, payment_id: 7 }],
    ["a fraction of a cent", { ...entry, amount_micros: 10_001 }],
  ])("needs a service check for %s", (_name, saved) => {
    const storage = new MemoryStorage();
    storage.items.set(refundKey(SCOPE, "order-1"), JSON.stringify(saved));
    expect(() => readRefund(storage, SCOPE, "order-1")).toThrow(REFUND_UNREADABLE_TEXT);
  });

  it("reports a save the storage did not keep", () => {
    const storage = new MemoryStorage();
    storage.dropsWrites = true;
    expect(() => saveRefund(storage, SCOPE, entry)).toThrow(REFUND_SAVE_TEXT);
  });
});
