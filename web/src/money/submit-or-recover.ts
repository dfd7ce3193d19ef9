// Sends a journalled money request at most once: the server's receipt is asked for first, and
// the request is sent only when the server never received it (or a checkout is still unpaid). A
// request refused outright and still unknown to the server is finished: it did nothing.
import { CommandError, toCommandError } from "../bridge/reason-text";
import { isRecord } from "../client/records";
import { providerOf, type PaymentEntry } from "./payment-journal";
import { refusedUnrecorded } from "./refusals";

export const RECEIPT_MISMATCH_TEXT =
  "The saved payment details do not match the server receipt. Contact support before starting another request.";

export interface Receipt {
  idempotency_key: string;
  campaign_id?: string | null;
  amount_micros: number;
  provider?: string;
  state?: string;
}

export type Submitted = { receipt: Receipt } | { url: string } | { expired: true } | { sent: true };

type Call = (action: "financial_request_status" | PaymentEntry["kind"], payload: Record<string, unknown>) => Promise<unknown>;

function matches(receipt: unknown, entry: PaymentEntry): receipt is Receipt {
  if (!isRecord(receipt)) return false;
  const { payload } = entry;
  return (
    receipt.idempotency_key === payload.idempotency_key &&
    (receipt.campaign_id ?? undefined) === payload.campaign_id &&
    receipt.amount_micros === payload.amount_micros &&
    receiptProvider(receipt) === providerOf(payload)
  );
}

/** Stripe when the receipt names no provider; any other text stands for itself. */
function receiptProvider(receipt: Record<string, unknown>): unknown {
  return receipt.provider === undefined ? "stripe" : receipt.provider;
}

export async function submitOrRecover(entry: PaymentEntry, call: Call, finish: (entry: PaymentEntry) => void): Promise<Submitted> {
  const { kind, payload } = entry;
  const receipt = await call("financial_request_status", { kind, idempotency_key: payload.idempotency_key });
  if (receipt !== null) {
    if (!matches(receipt, entry)) throw new CommandError(RECEIPT_MISMATCH_TEXT);
    if (kind !== "checkout" || receipt.state !== "created") {
      finish(entry);
      return { receipt };
    }
  }
  let reply: unknown;
  try {
    reply = await call(kind, { ...payload });
  } catch (reason) {
    if (kind === "checkout" && toCommandError(reason).message === "checkout_expired") {
      finish(entry);
      return { expired: true };
    }
    const status = () => call("financial_request_status", { kind, idempotency_key: payload.idempotency_key });
    if (await refusedUnrecorded(kind, reason, status)) {
      try {
        finish(entry);
      } catch {
        // Another tab gave the request up or replaced it already, or the storage failed: the
        // stored entry is not touched, and the person reads the refusal, not the finish's failure.
      }
    }
    throw reason;
  }
  if (kind !== "checkout") {
    finish(entry);
    return { sent: true };
  }
  // The checkout stays journalled until a later receipt shows it paid.
  if (!isRecord(reply) || typeof reply.url !== "string") throw new CommandError("Invalid payment link.");
  return { url: reply.url };
}
