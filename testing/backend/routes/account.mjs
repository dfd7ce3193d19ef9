// The account summary: the replies of "me" and "account_access", made from the signed-in
// account and what POST /__control/account set for it (balances, settings, payout records, a
// suspension). A suspended account is refused "me" with "account_suspended", as the hosted
// function refuses it; "account_access" still answers, with `restricted` true.
import { ActionError } from './action_error.mjs';

// What a new test-mode account shows: nothing earned yet, payouts open in four countries.
function newSummary() {
  return {
    environment: 'test',
    closure_requested_at: null,
    available_micros: 0,
    pending_micros: 0,
    withdrawal_micros: 0,
    paid_micros: 0,
    payout_review_approved: false,
    refunds_available: true,
    settings: {
      withdrawal_min_micros: 10_000_000,
      payout_review_required: false,
      pending_seconds: 604_800,
      campaign_review_required: true,
      delivery_available: true,
      cpm_micros: 2_000_000,
    },
    payments: {
      countries: ['AT', 'DE', 'FR', 'NL'],
      checkout_available: true,
      payouts_available: true,
      payout_processing_available: true,
      whop: { enabled: false, checkout_available: false, payouts_available: false,
        payout_processing_available: false },
    },
    payout_account: null,
    payout_setup: null,
    whop_account: null,
    payment_status: {},
    ad_categories: [
      { id: 'apps', label: 'Apps and software' },
      { id: 'books', label: 'Books and learning' },
      { id: 'design', label: 'Design and creativity' },
      { id: 'food', label: 'Food and drink' },
      { id: 'travel', label: 'Travel' },
    ],
  };
}

const profiles = new Map(); // user id -> { suspended, summary }

function profileOf(userId) {
  return profiles.get(userId) ?? { suspended: false, summary: newSummary() };
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// { user_id, suspended?, summary? }: `summary` fields replace the account's, and an object
// field is merged one level down (so {"settings": {"campaign_review_required": false}} keeps
// the other settings). Gives the account's summary fields as they now are.
export function scriptAccount({ user_id, suspended, summary } = {}) {
  if (typeof user_id !== 'string' || user_id === '') throw new Error('"user_id" is required');
  if (suspended !== undefined && typeof suspended !== 'boolean') {
    throw new Error('"suspended" must be a boolean');
  }
  if (summary !== undefined && !isPlainObject(summary)) {
    throw new Error('"summary" must be an object');
  }
  for (const key of ['user_id', 'email', 'restricted']) {
    if (summary && key in summary) throw new Error(`"${key}" comes from the account itself`);
  }
  const profile = profileOf(user_id);
  for (const [key, value] of Object.entries(summary ?? {})) {
    const mine = profile.summary[key];
    profile.summary[key] = isPlainObject(mine) && isPlainObject(value) ? { ...mine, ...value }
      : value;
  }
  if (suspended !== undefined) profile.suspended = suspended;
  profiles.set(user_id, profile);
  return { suspended: profile.suspended, ...profile.summary };
}

// The settings of an account's summary (the price per 1,000 displays, review and delivery flags).
export function accountSettings(userId) {
  return profileOf(userId).summary.settings ?? {};
}

// The account's price per 1,000 displays of its campaigns.
export function pricePerThousand(userId) {
  return accountSettings(userId).cpm_micros ?? 5_000_000;
}

// The label of one of the account's ad categories, or the empty text.
export function categoryLabel(userId, categoryId) {
  const categories = profileOf(userId).summary.ad_categories;
  const label = Array.isArray(categories) ? categories.find((c) => c?.id === categoryId)?.label : undefined;
  return typeof label === 'string' ? label : '';
}

// The summary fields of an account as they stand, for the areas that act on them.
export function summaryFields(userId) {
  return profileOf(userId).summary;
}

export function resetAccounts() {
  profiles.clear();
}

function summaryOf(account, restricted) {
  return { user_id: account.id, email: account.email, restricted,
    ...profileOf(account.id).summary };
}

export const accountActions = {
  me: ({ account }) => {
    if (profileOf(account.id).suspended) throw new ActionError(403, 'account_suspended');
    return summaryOf(account, false);
  },
  account_access: ({ account }) => summaryOf(account, profileOf(account.id).suspended),
};
