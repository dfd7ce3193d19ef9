// The budget dialog's rules: which provider it starts with and what blocks its submit.
import { parseAmount } from "./amount";
import { OTHER_REQUEST_TEXT, providerOf, type PaymentEntry, type Provider } from "./payment-journal";

export const MINIMUM_BUDGET_MICROS = 5_000_000;
export const MINIMUM_BUDGET_TEXT = "The minimum campaign budget is €5.";

/** A created checkout to continue: its request's identity, amount and provider. */
export interface ResumedCheckout {
  request_key: string;
  amount_micros: number;
  provider: Provider;
}

export interface CheckoutChoices {
  stripe: boolean;
  whop: boolean;
}

/** The pending request's provider, else the resumed checkout's, else Whop only when Stripe is not offered. */
export function startingProvider(choices: CheckoutChoices, resume?: ResumedCheckout, pending?: PaymentEntry | null): Provider {
  if (pending) return providerOf(pending.payload);
  if (resume) return resume.provider;
  return !choices.stripe && choices.whop ? "whop" : "stripe";
}

/** The sentence that blocks the submit, or "". */
export function budgetBlock(amountText: string, pending: PaymentEntry | null, resume?: ResumedCheckout): string {
  if (pending) return resume && resume.request_key !== pending.payload.idempotency_key ? OTHER_REQUEST_TEXT : "";
  const parsed = parseAmount(amountText);
  if (parsed.error !== undefined) return parsed.error;
  return parsed.micros < MINIMUM_BUDGET_MICROS ? MINIMUM_BUDGET_TEXT : "";
}
