// The payment journal: one saved money request per scope, kind and campaign, in browser storage,
// written before the request is sent and removed once the server's receipt confirms it, so that
// no request is made twice and none is lost across restarts. Entries of the product's earlier
// name are moved to the current key on first read.
import { CommandError } from "../bridge/reason-text";
import { isRecord } from "../client/records";
import { isRequestAmount } from "./amount";
import { isUuid } from "./uuid";

export type PaymentKind = "checkout" | "fund_test" | "withdraw";
export type Provider = "stripe" | "whop";
export type JournalStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export interface PaymentPayload {
  idempotency_key: string;
  amount_micros: number;
  campaign_id?: string;
  provider?: Provider;
}

export interface PaymentEntry {
  version: 1;
  kind: PaymentKind;
  created_at: string;
  payload: PaymentPayload;
}

export const STORAGE_TEXT =
  "Payment recovery could not be saved on this device. Retry before starting another request.";
export const CONFLICT_TEXT =
  "Conflicting saved payment requests need confirmation. Contact support before starting another request.";
export const UNREADABLE_TEXT =
  "The saved payment request is unreadable. Contact support before starting another request.";
export const OTHER_REQUEST_TEXT =
  "Another request for this campaign still needs confirmation. Continue it from the campaign’s budget button first.";
export const AMOUNT_CHANGED_TEXT = "Confirm the previous payment request before changing its amount.";
export const PROVIDER_CHANGED_TEXT = "Confirm the previous payment request before changing its provider.";
export const INVALID_REQUEST_TEXT = "Invalid payment request.";
export const FINISH_TEXT =
  "The payment was confirmed, but local recovery could not be cleared. Retry confirmation; do not start a second request.";

const PREFIX = "orvane.payment.v1:";
const OLDER_PREFIX = "quellmark.payment.v1:";

function rest(scope: string, kind: PaymentKind, campaign: string | undefined): string {
  return `${scope}:${kind}:${campaign ?? ""}`;
}

export function paymentKey(scope: string, kind: PaymentKind, campaign?: string): string {
  return PREFIX + rest(scope, kind, campaign);
}

/** Stripe when the entry names no provider. */
export function providerOf(payload: { provider?: unknown }): Provider {
  return payload.provider === "whop" ? "whop" : "stripe";
}

function parseEntry(text: string, kind: PaymentKind, campaign: string | undefined): PaymentEntry | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(value) || value.version !== 1 || value.kind !== kind) return null;
  if (typeof value.created_at !== "string" || Number.isNaN(Date.parse(value.created_at))) return null;
  const payload = value.payload;
  if (!isRecord(payload) || !isUuid(payload.idempotency_key) || !isRequestAmount(payload.amount_micros)) return null;
  if (kind === "withdraw" ? "campaign_id" in payload : payload.campaign_id !== campaign) return null;
  if (payload.provider !== undefined && payload.provider !== "whop" && payload.provider !== "stripe") return null;
  return value as unknown as PaymentEntry;
}

/** Runs a storage step; any failure of the storage gives the storage text. */
function stored<T>(step: () => T, text = STORAGE_TEXT): T {
  try {
    return step();
  } catch {
    throw new CommandError(text);
  }
}

function writeChecked(storage: JournalStorage, key: string, text: string): void {
  stored(() => {
    storage.setItem(key, text);
    if (storage.getItem(key) !== text) throw new Error("not kept");
  });
}

/** The pending request of a kind and campaign, or null; throws the sentence that blocks new ones. */
export function readPayment(
  storage: JournalStorage,
  scope: string,
  kind: PaymentKind,
  campaign?: string,
): PaymentEntry | null {
  const key = PREFIX + rest(scope, kind, campaign);
  const olderKey = OLDER_PREFIX + rest(scope, kind, campaign);
  const [current, older] = stored(() => [storage.getItem(key), storage.getItem(olderKey)]);
  if (current !== null && older !== null && current !== older) throw new CommandError(CONFLICT_TEXT);
  const text = current ?? older;
  if (text === null) return null;
  const entry = parseEntry(text, kind, campaign);
  if (!entry) throw new CommandError(UNREADABLE_TEXT);
  if (current === null) {
    writeChecked(storage, key, text);
    stored(() => {
      storage.removeItem(olderKey);
      if (storage.getItem(olderKey) !== null) throw new Error("not removed");
    });
  }
  return entry;
}

export interface BeginRequest {
  scope: string;
  kind: PaymentKind;
  amount: number;
  campaign?: string;
  requestKey?: string;
  provider?: Provider;
}

interface BeginOptions {
  newKey?: () => string;
  now?: () => Date;
}

/** The pending request, unchanged, or a new one written and read back before anything is sent. */
export function beginPayment(
  storage: JournalStorage,
  request: BeginRequest,
  { newKey = () => crypto.randomUUID(), now = () => new Date() }: BeginOptions = {},
): PaymentEntry {
  const { scope, kind, amount, campaign, requestKey, provider = "stripe" } = request;
  const pending = readPayment(storage, scope, kind, campaign);
  if (pending) {
    if (requestKey !== undefined && requestKey !== pending.payload.idempotency_key) {
      throw new CommandError(OTHER_REQUEST_TEXT);
    }
    if (amount !== pending.payload.amount_micros) throw new CommandError(AMOUNT_CHANGED_TEXT);
    if (provider !== providerOf(pending.payload)) throw new CommandError(PROVIDER_CHANGED_TEXT);
    return pending;
  }
  const campaignValid = kind === "withdraw" ? campaign === undefined : isUuid(campaign);
  if (!isRequestAmount(amount) || !campaignValid || (requestKey !== undefined && !isUuid(requestKey))) {
    throw new CommandError(INVALID_REQUEST_TEXT);
  }
  const payload: PaymentPayload = { idempotency_key: requestKey ?? newKey(), amount_micros: amount };
  if (campaign !== undefined) payload.campaign_id = campaign;
  if (provider === "whop") payload.provider = "whop";
  const entry: PaymentEntry = { version: 1, kind, created_at: now().toISOString(), payload };
  writeChecked(storage, paymentKey(scope, kind, campaign), JSON.stringify(entry));
  return entry;
}

/**
 * Removes the entry once its request is confirmed; only while it is still the one stored. A move
 * from the older key that stopped between its write and its removal leaves the entry under both
 * keys: both are cleared, so the confirmed request cannot come back from the older one.
 */
export function finishPayment(storage: JournalStorage, scope: string, entry: PaymentEntry): void {
  const { kind, payload } = entry;
  const keys = [PREFIX, OLDER_PREFIX].map((prefix) => prefix + rest(scope, kind, payload.campaign_id));
  const holdsEntry = (key: string) => {
    const text = storage.getItem(key);
    const saved = text === null ? null : parseEntry(text, kind, payload.campaign_id);
    return saved?.payload.idempotency_key === payload.idempotency_key;
  };
  stored(() => {
    if (!holdsEntry(keys[0])) throw new Error("another entry");
    for (const key of keys.filter(holdsEntry)) {
      storage.removeItem(key);
      if (storage.getItem(key) !== null) throw new Error("not removed");
    }
  }, FINISH_TEXT);
}
