// The money fields of the account summary, read with their defaults: a field that is missing or
// of another type counts as absent, so a view never shows NaN or trusts a malformed flag.
import type { AccountSummary } from "../client/account";
import { isRecord } from "../client/records";

export interface ProviderFlags {
  enabled: boolean;
  checkout: boolean;
  payouts: boolean;
  processing: boolean;
}

export interface AccountMoney {
  live: boolean;
  available: number;
  pending: number;
  inWithdrawal: number;
  paid: number;
  minimum: number;
  pendingSeconds: number;
  reviewRequired: boolean;
  reviewApproved: boolean;
  deliveryAvailable: boolean;
  refundsAvailable: boolean;
  stripe: ProviderFlags;
  whop: ProviderFlags;
  countries: string[];
  payoutAccount: { ready: boolean; checking: boolean; country?: string } | null;
  payoutSetup: { country?: string; needsReview: boolean } | null;
  whopAccount: { ready: boolean; needsReview: boolean; linked: boolean } | null;
  payoutReason?: string;
  withdrawalReason?: string;
}

const record = (value: unknown): Record<string, unknown> => (isRecord(value) ? value : {});
const micros = (value: unknown, fallback = 0) => (Number.isSafeInteger(value) && (value as number) >= 0 ? (value as number) : fallback);
const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : undefined);

function flags(source: Record<string, unknown>, enabled: boolean): ProviderFlags {
  return {
    enabled,
    checkout: source.checkout_available === true,
    payouts: source.payouts_available === true,
    processing: source.payout_processing_available === true,
  };
}

export function accountMoney(me: AccountSummary | null): AccountMoney {
  const summary = record(me);
  const settings = record(summary.settings);
  const payments = record(summary.payments);
  const whop = record(payments.whop);
  const status = record(summary.payment_status);
  const account = isRecord(summary.payout_account) ? summary.payout_account : null;
  const setup = isRecord(summary.payout_setup) ? summary.payout_setup : null;
  const whopAccount = isRecord(summary.whop_account) ? summary.whop_account : null;
  return {
    live: summary.environment === "live",
    available: micros(summary.available_micros),
    pending: micros(summary.pending_micros),
    inWithdrawal: micros(summary.withdrawal_micros),
    paid: micros(summary.paid_micros),
    minimum: micros(settings.withdrawal_min_micros),
    pendingSeconds: micros(settings.pending_seconds, 604_800),
    reviewRequired: settings.payout_review_required === true,
    reviewApproved: summary.payout_review_approved === true,
    deliveryAvailable: settings.delivery_available !== false,
    refundsAvailable: summary.refunds_available === true,
    stripe: flags(payments, true),
    whop: flags(whop, whop.enabled === true),
    countries: Array.isArray(payments.countries) ? payments.countries.filter((c): c is string => typeof c === "string") : [],
    payoutAccount: account && { ready: account.ready === true, checking: account.checking === true, country: text(account.country) },
    payoutSetup: setup && { country: text(setup.country), needsReview: setup.needs_review === true },
    whopAccount: whopAccount && {
      ready: whopAccount.ready === true,
      needsReview: whopAccount.needs_review === true,
      linked: whopAccount.linked === true,
    },
    payoutReason: text(status.payout_reason),
    withdrawalReason: text(status.withdrawal_reason),
  };
}
