// The payout country that follows the account summary.
import type { AccountSummary } from "../../client/account";

/** The account's own country, else the current one while it is offered, else the first offered. */
export function payoutCountry(me: AccountSummary, current: string): string {
  const own = me.payout_account?.country ?? me.payout_setup?.country;
  if (own) return own;
  const offered = me.payments?.countries ?? [];
  if (offered.includes(current)) return current;
  return offered[0] ?? "";
}
