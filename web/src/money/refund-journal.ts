// The refund journal: one saved refund request per order, exactly the payload of
// `refund_request`, kept from its first submit until the server has it.
import { CommandError } from "../bridge/reason-text";
import { isRecord } from "../client/records";
import { MICROS_PER_CENT } from "./amount";
import type { JournalStorage } from "./payment-journal";

export interface RefundEntry {
  idempotency_key: string;
  order_id: string;
  payment_id: string;
  amount_micros: number;
}

export const REFUND_UNREADABLE_TEXT = "Saved refund request needs a service check.";
export const REFUND_SAVE_TEXT = "Refund recovery could not be saved.";

const KEY = /^[0-9a-f-]{36}$/;

export function refundKey(scope: string, orderId: string): string {
  return `orvane.refund.v1:${scope}:${orderId}`;
}

function isRefundEntry(value: unknown, orderId: string): value is RefundEntry {
  return (
    isRecord(value) &&
    value.order_id === orderId &&
    typeof value.idempotency_key === "string" &&
    KEY.test(value.idempotency_key) &&
    typeof value.payment_id === "string" &&
    Number.isSafeInteger(value.amount_micros) &&
    (value.amount_micros as number) > 0 &&
    (value.amount_micros as number) % MICROS_PER_CENT === 0
  );
}

/** The saved refund request of an order, or null. */
export function readRefund(storage: JournalStorage, scope: string, orderId: string): RefundEntry | null {
  let value: unknown;
  try {
    const text = storage.getItem(refundKey(scope, orderId));
    if (text === null) return null;
    value = JSON.parse(text);
  } catch {
    throw new CommandError(REFUND_UNREADABLE_TEXT);
  }
  if (!isRefundEntry(value, orderId)) throw new CommandError(REFUND_UNREADABLE_TEXT);
  return value;
}

/** Saves a new refund request and reads it back before it is sent. */
export function saveRefund(storage: JournalStorage, scope: string, entry: RefundEntry): void {
  const key = refundKey(scope, entry.order_id);
  const text = JSON.stringify(entry);
  try {
    storage.setItem(key, text);
    if (storage.getItem(key) === text) return;
  } catch {
    // Reported below, as a mismatch is.
  }
  throw new CommandError(REFUND_SAVE_TEXT);
}

/** Removes the saved request, only while it is still the one saved for its order. */
export function removeRefund(storage: JournalStorage, scope: string, entry: RefundEntry): void {
  const key = refundKey(scope, entry.order_id);
  const text = storage.getItem(key);
  let saved: unknown = null;
  try {
    saved = text === null ? null : JSON.parse(text);
  } catch {
    return;
  }
  if (isRecord(saved) && saved.idempotency_key === entry.idempotency_key) storage.removeItem(key);
}
