// The words of the Earnings tab for the records it shows: display and withdrawal states,
// delivery kinds without earnings, the holding period and the first-payout progress.

const DISPLAY_STATES: Record<string, string> = {
  issued: "Preparing",
  displaying: "Showing",
  completed: "Completed",
  cancelled: "Interrupted",
  expired: "Expired",
  rejected: "Not counted",
};

const UNPAID_KINDS: Record<string, string> = {
  promo: "Promo credit",
  bonus: "Free repeat",
  partner: "Partnership",
};

const WITHDRAWAL_STATES: Record<string, string> = {
  requested: "Requested",
  processing: "Processing",
  transferred: "Awaiting bank confirmation",
  paid: "Paid",
  failed: "Returned to balance",
};

const own = (map: Record<string, string>, key: string) => (Object.hasOwn(map, key) ? map[key] : undefined);

export function displayStateLabel(state: string): string {
  return own(DISPLAY_STATES, state) ?? state;
}

/** The label of a delivery kind that earns nothing, or undefined for a paid one. */
export function unpaidKindLabel(kind: string): string | undefined {
  return own(UNPAID_KINDS, kind);
}

export interface WithdrawalRecord {
  state: string;
  provider?: unknown;
  failure_reason?: unknown;
}

export function withdrawalStatusLabel({ state, provider, failure_reason }: WithdrawalRecord): string {
  if (failure_reason === "payout_failed_reversal_required") return "Bank return under review";
  if (failure_reason === "whop_transfer_failed_review") return "Whop transfer under review";
  if (provider === "whop" && state === "paid") return "Sent to Whop";
  if (provider === "whop" && state === "transferred") return "Awaiting Whop confirmation";
  return own(WITHDRAWAL_STATES, state) ?? state;
}

/** The holding period in whole days. */
export function pendingDays(pendingSeconds: number): number {
  return Math.round(pendingSeconds / 86_400);
}

/** The first-payout bar: released earnings toward the minimum; a minimum of 0 shows as reached. */
export function payoutProgress(available: number, minimum: number): { value: number; max: number; left: number } {
  if (minimum <= 0) return { value: 1, max: 1, left: 0 };
  return { value: Math.min(available, minimum), max: minimum, left: Math.max(0, minimum - available) };
}
