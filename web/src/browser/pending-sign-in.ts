// The mark a tab leaves before redirecting to Google, so only the tab that started a sign-in can finish it.
import type { KeyValueStore } from "./session-storage";
import { storedRecord } from "./stored-record";

export const PENDING_SIGN_IN_KEY = "orvane.google.pending";
const LIFETIME_MS = 600_000;

export interface PendingSignIn {
  expires: number;
  flowId: string | null;
}

export function storePendingSignIn(storage: KeyValueStore, now: number, flowId: string | null): void {
  const pending: PendingSignIn = { expires: now + LIFETIME_MS, flowId };
  storage.setItem(PENDING_SIGN_IN_KEY, JSON.stringify(pending));
}

/** Reads and removes the mark; null when missing, unreadable or expired. */
export function takePendingSignIn(storage: KeyValueStore, now: number): PendingSignIn | null {
  const text = storage.getItem(PENDING_SIGN_IN_KEY);
  storage.removeItem(PENDING_SIGN_IN_KEY);
  const stored = storedRecord(text);
  if (!stored) return null;
  const { expires, flowId } = stored;
  if (typeof expires !== "number" || !Number.isFinite(expires) || expires <= now) return null;
  if (flowId !== null && typeof flowId !== "string") return null;
  return { expires, flowId };
}
