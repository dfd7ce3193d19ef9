// Refusals of a money request that the server did not record: such a request did nothing, so its
// journal entry is finished and the next submit is a new request. Any other failure may hide a
// request the server has, and its entry stays for recovery.
import { toCommandError } from "../bridge/reason-text";

export const REFUND_AMOUNT_TEXT = "Choose an available refund amount.";
export const NO_REFUNDABLE_TEXT =
  "No refundable payment is available. Pending displays and earlier refund requests are excluded.";

export type RefusableAction = "checkout" | "fund_test" | "withdraw" | "refund_request";

const BUDGET_REFUSALS = [
  "campaign_not_found",
  "campaign_stopped",
  "campaign_archived",
  "funding_order_limit",
  "promo_funding_unsupported",
  "account_suspended",
  // A provider whose checkout is not available.
  "live_mode_not_ready",
];

const REFUSALS: Record<RefusableAction, ReadonlySet<string>> = {
  checkout: new Set(BUDGET_REFUSALS),
  fund_test: new Set(BUDGET_REFUSALS),
  withdraw: new Set([
    "insufficient_available_balance",
    "payout_setup_required",
    "payout_processing_disabled",
    "payout_review_required",
    "live_mode_not_ready",
  ]),
  // The unused budget of a stopped or archived campaign is refunded, so neither state refuses a
  // refund: such a code is not the service's, and the request stays for recovery.
  refund_request: new Set(["campaign_not_found", "account_suspended", REFUND_AMOUNT_TEXT, NO_REFUNDABLE_TEXT]),
};

/** Whether the message is a refusal on the action's list: one that did nothing at the service. */
export function isListedRefusal(action: RefusableAction, message: string): boolean {
  return REFUSALS[action].has(message);
}

/**
 * True when `failure` refused the request outright and the server still holds no receipt of it
 * (asked once more with `receipt`, which gives null for none). A receipt, or a failure to read
 * one, keeps the request pending.
 */
export async function refusedUnrecorded(
  action: RefusableAction,
  failure: unknown,
  receipt: () => Promise<unknown>,
): Promise<boolean> {
  if (!isListedRefusal(action, toCommandError(failure).message)) return false;
  try {
    return (await receipt()) === null;
  } catch {
    return false;
  }
}
