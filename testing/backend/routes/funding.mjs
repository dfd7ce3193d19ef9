// Campaign budgets: checkouts on a payment provider's page (recorded "created" until
// POST /__control/checkout/paid marks one paid), direct test credits, the checkout history,
// refunds of paid checkouts, and the receipts of all money requests by idempotency key
// ("financial_request_status"; withdrawals answer from routes/earnings.mjs). A checkout left
// unpaid for a day expires: the history lists it "expired", while its receipt stays "created"
// (it was never paid) and sending it again answers "checkout_expired". Paid checkouts and test
// credits add to the campaign's `funded_micros`, refunds to its `refunded_micros`
// (routes/campaigns.mjs). Both budget requests name a campaign of the account's own that is
// neither archived, stopped nor a launch-credit campaign, or are refused as the service refuses
// them. A refund is not: the unused budget of a campaign that was stopped or archived is what a
// person takes back, so its refund is answered as any other.
import { randomUUID } from 'node:crypto';
import { isoTime, nowSeconds } from '../clock.mjs';
import { checkProvider, cursorPage, IdempotentRequests, isRequestAmount, isUuid, providerHosts,
  refuse } from '../money_store.mjs';
import { summaryFields } from './account.mjs';
import { addToCampaign, fundableCampaign } from './campaigns.mjs';
import { withdrawalReceipt } from './earnings.mjs';

const kCheckoutLifetimeSeconds = 86_400;
const kRefundKey = /^[0-9a-f-]{36}$/;
// The refusals a person reads as they stand (no error code names these cases).
const kNoRefundablePayment =
  'No refundable payment is available. Pending displays and earlier refund requests are excluded.';
const kRefundAmountUnavailable = 'Choose an available refund amount.';

const checkouts = new Map(); // id -> { id, user, campaign_id, created_at, amount_micros, ... }
const credits = new Map(); // user id + key -> { campaign_id, amount_micros }
const refunds = new Map(); // idempotency key -> { id, user, order_id, amount_micros, ... }
const requests = new IdempotentRequests();

export function resetFunding() {
  for (const store of [checkouts, credits, refunds]) store.clear();
  requests.clear();
}

function expired(checkout) {
  return checkout.state === 'created' &&
    nowSeconds() - checkout.created_at >= kCheckoutLifetimeSeconds;
}

// { id? }: marks that checkout (else the newest one still unpaid) paid -> the checkout.
export function markCheckoutPaid({ id } = {}) {
  const checkout = id === undefined
    ? [...checkouts.values()].reverse().find((c) => c.state === 'created')
    : checkouts.get(id);
  if (!checkout) throw new Error(id === undefined ? 'no unpaid checkout' : `no checkout "${id}"`);
  if (checkout.state === 'created') {
    checkout.state = 'paid';
    addToCampaign(checkout.campaign_id, 'funded_micros', checkout.amount_micros);
  }
  return item(checkout);
}

function checkRequest(payload, { campaign = true } = {}) {
  if (!isUuid(payload?.idempotency_key) || !isRequestAmount(payload.amount_micros)) {
    refuse('invalid_request');
  }
  if (campaign && (typeof payload.campaign_id !== 'string' || payload.campaign_id === '')) {
    refuse('invalid_request');
  }
  return payload;
}

function pageUrl(checkout) {
  return checkout.provider === 'whop'
    ? `https://${providerHosts.whop}/checkout/${checkout.id}`
    : `https://${providerHosts.stripeCheckout}/c/pay/${checkout.id}`;
}

function item(checkout) {
  const { id, campaign_id, amount_micros, environment, provider, state, request_key } = checkout;
  return { id, campaign_id, created_at: isoTime(checkout.created_at), amount_micros, environment,
    provider, state: expired(checkout) ? 'expired' : state, request_key };
}

function receipt(key, campaignId, amount, provider, state) {
  return { idempotency_key: key, campaign_id: campaignId, amount_micros: amount,
    ...(provider === 'whop' ? { provider } : {}), state };
}

function ownCheckouts(userId) {
  return [...checkouts.values()].filter((c) => c.user === userId).reverse();
}

function paidOrder(account, orderId) {
  const order = checkouts.get(orderId);
  if (!order || order.user !== account.id) refuse(kNoRefundablePayment, 404);
  if (order.state !== 'paid' && order.state !== 'refunded') refuse(kNoRefundablePayment, 409);
  return order;
}

export const fundingActions = {
  checkout: ({ account, payload }) => {
    checkRequest(payload);
    const provider = checkProvider(payload.provider);
    fundableCampaign(account, payload.campaign_id);
    const checkout = requests.run(account.id, 'checkout', payload, () => {
      const payments = summaryFields(account.id).payments ?? {};
      const available = provider === 'whop' ? payments.whop?.checkout_available
        : payments.checkout_available;
      if (available !== true) refuse('live_mode_not_ready', 409);
      const made = { id: randomUUID(), user: account.id, campaign_id: payload.campaign_id,
        created_at: nowSeconds(), amount_micros: payload.amount_micros,
        environment: summaryFields(account.id).environment, provider, state: 'created',
        request_key: payload.idempotency_key };
      checkouts.set(made.id, made);
      return made;
    });
    if (expired(checkout)) refuse('checkout_expired', 410);
    // Paid meanwhile: its receipt now confirms it.
    if (checkout.state !== 'created') refuse('campaign_changed', 409);
    return { url: pageUrl(checkout) };
  },
  fund_test: ({ account, payload }) => {
    checkRequest(payload);
    if (payload.provider !== undefined) refuse('invalid_request');
    // No page offers a test credit to a live account.
    if (summaryFields(account.id).environment !== 'test') refuse('invalid_request', 403);
    fundableCampaign(account, payload.campaign_id);
    requests.run(account.id, 'fund_test', payload, () => {
      credits.set(`${account.id}\n${payload.idempotency_key}`,
        { campaign_id: payload.campaign_id, amount_micros: payload.amount_micros });
      addToCampaign(payload.campaign_id, 'funded_micros', payload.amount_micros);
    });
    return {};
  },
  financial_request_status: ({ account, payload }) => {
    const key = payload?.idempotency_key;
    if (!isUuid(key)) refuse('invalid_request');
    if (payload.kind === 'withdraw') return withdrawalReceipt(account.id, key);
    if (payload.kind === 'fund_test') {
      const credit = credits.get(`${account.id}\n${key}`);
      return credit ? receipt(key, credit.campaign_id, credit.amount_micros, 'stripe', 'paid') : null;
    }
    if (payload.kind !== 'checkout') refuse('invalid_request');
    const checkout = ownCheckouts(account.id).find((c) => c.request_key === key);
    return checkout
      ? receipt(key, checkout.campaign_id, checkout.amount_micros, checkout.provider, checkout.state)
      : null;
  },
  funding_page: ({ account, payload }) => cursorPage(ownCheckouts(account.id).map(item), payload),
  refund_options: ({ account, payload }) => {
    const order = paidOrder(account, payload?.order_id);
    const left = order.amount_micros - (order.refunded_micros ?? 0);
    return left > 0 ? [{ payment_id: `pay_${order.id}`, amount_micros: left, provider: order.provider }]
      : [];
  },
  refund_request: ({ account, payload }) => {
    const { idempotency_key: key, order_id, payment_id, amount_micros } = payload ?? {};
    if (typeof key !== 'string' || !kRefundKey.test(key)) refuse('invalid_request');
    requests.run(account.id, 'refund_request', payload, () => {
      const order = paidOrder(account, order_id);
      const left = order.amount_micros - (order.refunded_micros ?? 0);
      const whole = order.provider === 'whop';
      if (payment_id !== `pay_${order.id}` || !Number.isSafeInteger(amount_micros) ||
          amount_micros <= 0 || amount_micros % 10_000 !== 0 || amount_micros > left ||
          (whole && amount_micros !== left)) {
        refuse(kRefundAmountUnavailable, 409);
      }
      order.refunded_micros = (order.refunded_micros ?? 0) + amount_micros;
      if (order.refunded_micros === order.amount_micros) order.state = 'refunded';
      addToCampaign(order.campaign_id, 'refunded_micros', amount_micros);
      refunds.set(key, { id: randomUUID(), user: account.id, order_id, amount_micros,
        provider: order.provider, state: 'pending', created_at: nowSeconds() });
    });
    return {};
  },
  refund_status: ({ account, payload }) => {
    const refund = refunds.get(payload?.id);
    return refund && refund.user === account.id
      ? { order_id: refund.order_id, amount_micros: refund.amount_micros } : null;
  },
  refunds: ({ account }) => [...refunds.values()].filter((r) => r.user === account.id).reverse()
    .map(({ id, created_at, amount_micros, provider, state }) =>
      ({ id, created_at: isoTime(created_at), amount_micros, provider, state })),
};
