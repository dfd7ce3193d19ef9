// What holds a new withdrawal back, and the provider the form starts with.
import { money, parseAmount } from "../../money/amount";
import type { AccountMoney } from "../../money/account-money";
import type { Provider } from "../../money/payment-journal";

export const FINISH_SETUP_TEXT = "Finish payout account setup before withdrawing.";
export const PROVIDER_PAUSED_TEXT =
  "Withdrawals with this provider are temporarily unavailable. Your earnings remain in your account.";

/** Whop when the Stripe account is not ready and a ready Whop account is enabled, else Stripe. */
export function startingWithdrawalProvider(account: AccountMoney): Provider {
  return !account.payoutAccount?.ready && account.whop.enabled && account.whopAccount?.ready ? "whop" : "stripe";
}

/** The first rule a new withdrawal breaks, or "". A test account withdrawing through Stripe needs no payout account. */
export function withdrawalBlock(amountText: string, account: AccountMoney, provider: Provider): string {
  const parsed = parseAmount(amountText);
  if (parsed.error !== undefined) return parsed.error;
  if (account.reviewRequired && !account.reviewApproved) {
    return "Your recipient account needs review. Contact Support before withdrawing.";
  }
  if (parsed.micros < account.minimum) return `The minimum withdrawal is ${money(account.minimum)}.`;
  if (parsed.micros > account.available) return "You need more available earnings for this amount.";
  if (!account.live && provider === "stripe") return "";
  const whop = provider === "whop";
  const flags = whop ? account.whop : account.stripe;
  if (!flags.processing) return (whop ? undefined : account.withdrawalReason) ?? PROVIDER_PAUSED_TEXT;
  const ready = whop ? account.whopAccount?.ready : account.payoutAccount?.ready;
  if (!flags.payouts || !ready) return FINISH_SETUP_TEXT;
  return "";
}
