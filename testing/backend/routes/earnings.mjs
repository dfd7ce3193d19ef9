// The recipient's money: the display history (the placements "reserve" handed out and what
// became of them, and the displays recorded otherwise), whose earnings are those the ledger
// (../ledger.mjs) recorded, released after their holding period; the balances of the account
// summary moved by those earnings and by withdrawals, withdrawal requests by idempotency key
// with the hosted service's refusals, and payout set-up with Stripe (by country: the Connect
// page's return makes the payout account, a refresh finds it ready) or Whop. The
// summary's own balance fields (POST /__control/account) are the base the recorded money adds
// to.
import { randomUUID } from 'node:crypto';
import { isoTime, nowSeconds } from '../clock.mjs';
import { ledgerEntries, ledgerEntry } from '../ledger.mjs';
import { checkProvider, cursorPage, IdempotentRequests, isRequestAmount, isUuid, providerHosts,
  refuse } from '../money_store.mjs';
import { summaryFields } from './account.mjs';

const displays = new Map(); // placement id -> { id, user, created_at, state, headline, delivery_kind }
const withdrawals = new Map(); // user id + key -> { id, user, created_at, amount_micros, ... }
const payouts = new Map(); // user id -> { payout_setup?, payout_account?, whop_account? }
const requests = new IdempotentRequests();
const kReserved = new Set(['requested', 'processing', 'transferred']);

export function resetEarnings() {
  for (const store of [displays, withdrawals, payouts]) store.clear();
  requests.clear();
}

// A placement handed out by "reserve" with its campaign's kind of delivery, and what became
// of it.
export function noteDisplay(userId, placementId, { headline, delivery_kind }) {
  displays.set(placementId, { id: placementId, user: userId, created_at: nowSeconds(),
    state: 'issued', headline, delivery_kind });
}

export function moveDisplay(userId, placementId, state) {
  const display = displays.get(placementId);
  if (!display || display.user !== userId || display.state === 'completed') return;
  display.state = state;
}

// A display recorded without a reservation (the control route, the development seed).
export function noteRecordedDisplay(entry) {
  displays.set(entry.placement_id, { id: entry.placement_id, user: entry.recipient,
    created_at: entry.at, state: 'completed', headline: entry.campaign_label,
    delivery_kind: entry.delivery_kind });
}

// The account's display history, newest first.
function ownDisplays(userId) {
  return [...displays.values()].filter((d) => d.user === userId).reverse()
    .sort((a, b) => b.created_at - a.created_at);
}

function historyItem(display) {
  const recorded = ledgerEntry(display.id);
  const kind = recorded?.delivery_kind ?? display.delivery_kind;
  const after = recorded?.available_after ?? null;
  return { id: display.id, created_at: isoTime(display.created_at), state: display.state,
    creative: { headline: display.headline, delivery_kind: kind }, delivery_kind: kind,
    earning_micros: recorded?.earning_micros ?? 0,
    released_at: after !== null && after <= nowSeconds() ? isoTime(after) : null,
    available_after: after === null ? null : isoTime(after) };
}

function ownWithdrawals(userId) {
  return [...withdrawals.values()].filter((w) => w.user === userId).reverse();
}

function sum(list, micros) {
  return list.reduce((total, entry) => total + micros(entry), 0);
}

// The summary with the recorded money and payout records applied.
export function moneySummary(userId, summary) {
  const earned = ledgerEntries((e) => e.recipient === userId && e.earning_micros > 0);
  const released = earned.filter((d) => d.available_after <= nowSeconds());
  const asked = ownWithdrawals(userId).filter((w) => w.state !== 'failed');
  return {
    ...summary,
    ...payouts.get(userId),
    available_micros: (summary.available_micros ?? 0) + sum(released, (d) => d.earning_micros) -
      sum(asked, (w) => w.amount_micros),
    pending_micros: (summary.pending_micros ?? 0) +
      sum(earned, (d) => (d.available_after > nowSeconds() ? d.earning_micros : 0)),
    withdrawal_micros: (summary.withdrawal_micros ?? 0) +
      sum(asked, (w) => (kReserved.has(w.state) ? w.amount_micros : 0)),
    paid_micros: (summary.paid_micros ?? 0) +
      sum(asked, (w) => (w.state === 'paid' ? w.amount_micros : 0)),
  };
}

export function withdrawalReceipt(userId, key) {
  const withdrawal = withdrawals.get(`${userId}\n${key}`);
  if (!withdrawal) return null;
  return { idempotency_key: key, campaign_id: null, amount_micros: withdrawal.amount_micros,
    ...(withdrawal.provider === 'whop' ? { provider: 'whop' } : {}), state: withdrawal.state };
}

// { user_id, id, state, failure_reason? }: moves a withdrawal, as the provider would.
export function scriptWithdrawal({ user_id, id, state, failure_reason = null } = {}) {
  const withdrawal = ownWithdrawals(user_id).find((w) => w.id === id);
  if (!withdrawal) throw new Error(`no withdrawal "${id}"`);
  Object.assign(withdrawal, { state, failure_reason });
  return withdrawal;
}

// { user_id }: the person finished the Stripe set-up's Connect page and came back: the set-up's
// country now has a payout account, which Stripe checks until a "payout_refresh" finds it ready.
export function returnFromConnect({ user_id } = {}) {
  const setup = moneySummary(user_id, summaryFields(user_id)).payout_setup;
  if (!setup) throw new Error('no Stripe payout set-up of that "user_id"');
  payoutOf(user_id).payout_account = { ready: false, checking: true, country: setup.country };
  return payoutOf(user_id).payout_account;
}

function payoutOf(userId) {
  if (!payouts.has(userId)) payouts.set(userId, {});
  return payouts.get(userId);
}

// The refusals of the hosted service, in its order.
function checkWithdrawal(account, summary, payload, provider) {
  const { settings = {}, payments = {} } = summary;
  if (settings.payout_review_required && !summary.payout_review_approved) {
    refuse('payout_review_required', 403);
  }
  if (payload.amount_micros < (settings.withdrawal_min_micros ?? 0) ||
      payload.amount_micros > summary.available_micros) {
    refuse('insufficient_available_balance', 409);
  }
  const live = summary.environment === 'live';
  if (provider === 'whop') {
    if (!payments.whop?.payout_processing_available) refuse('payout_processing_disabled', 409);
    if (!payments.whop?.payouts_available || !summary.whop_account?.ready) {
      refuse('payout_setup_required', 409);
    }
  } else if (live) {
    if (!payments.payout_processing_available) refuse('payout_processing_disabled', 409);
    if (!payments.payouts_available || !summary.payout_account?.ready) {
      refuse('payout_setup_required', 409);
    }
  }
}

export const earningsActions = {
  history_page: ({ account, payload }) => cursorPage(ownDisplays(account.id).map(historyItem), payload),
  withdrawals_page: ({ account, payload }) => cursorPage(ownWithdrawals(account.id).map(
    ({ id, created_at, amount_micros, state, provider, failure_reason }) =>
      ({ id, created_at: isoTime(created_at), amount_micros, state, provider, failure_reason })),
  payload),
  withdraw: ({ account, payload }) => {
    if (!isUuid(payload?.idempotency_key) || !isRequestAmount(payload.amount_micros) ||
        'campaign_id' in payload) {
      refuse('invalid_request');
    }
    const provider = checkProvider(payload.provider);
    requests.run(account.id, 'withdraw', payload, () => {
      checkWithdrawal(account, moneySummary(account.id, summaryFields(account.id)), payload,
        provider);
      withdrawals.set(`${account.id}\n${payload.idempotency_key}`, { id: randomUUID(),
        user: account.id, created_at: nowSeconds(), amount_micros: payload.amount_micros,
        state: 'requested', provider, failure_reason: null });
    });
    return {};
  },
  payout_onboard: ({ account, payload }) => {
    const summary = moneySummary(account.id, summaryFields(account.id));
    const payments = summary.payments ?? {};
    const payout = payoutOf(account.id);
    if (payload?.provider === 'whop') {
      if (!payments.whop?.enabled) refuse('Whop payments and payouts are not available yet.', 409);
      if (!payments.whop.payouts_available) {
        refuse('Whop payout setup is not enabled for this environment yet.', 409);
      }
      payout.whop_account = { ready: false, needs_review: false, linked: true,
        ...summary.whop_account };
      return { url: `https://${providerHosts.whop}/payouts/${randomUUID()}` };
    }
    if (!payments.payouts_available) {
      refuse('Payout setup is temporarily unavailable. Contact Support.', 409);
    }
    const fixed = summary.payout_account?.country ?? summary.payout_setup?.country;
    if (fixed !== undefined && payload?.country !== fixed) refuse('payout_country_locked', 409);
    if (fixed === undefined && !(payments.countries ?? []).includes(payload?.country)) {
      refuse('invalid_request');
    }
    payout.payout_setup = { needs_review: false, ...summary.payout_setup, country: payload.country };
    return { url: `https://${providerHosts.stripeConnect}/setup/e/${randomUUID()}` };
  },
  payout_refresh: ({ account, payload }) => {
    const summary = moneySummary(account.id, summaryFields(account.id));
    const payout = payoutOf(account.id);
    if (payload?.provider === 'whop') {
      if (summary.whop_account?.linked) payout.whop_account = { ...summary.whop_account, ready: true };
    } else if (summary.payout_account?.checking) {
      payout.payout_account = { ...summary.payout_account, ready: true, checking: false };
    }
    return {};
  },
};
