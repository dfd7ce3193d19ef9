// The payout country that follows the account summary, read through the summary's money fields
// (a field of another type counts as absent).
import type { AccountSummary } from "../../client/account";
import { accountMoney } from "../../money/account-money";

/** The account's own country, else the current one while it is offered, else the first offered. */
export function payoutCountry(me: AccountSummary, current: string): string {
  const { payoutAccount, payoutSetup, countries } = accountMoney(me);
  const own = payoutAccount?.country ?? payoutSetup?.country;
  if (own) return own;
  if (countries.includes(current)) return current;
  return countries[0] ?? "";
}
