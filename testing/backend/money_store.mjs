// What the money areas share: the providers' hosts that payment pages live on (the same
// settings as the build's, overridable through the environment), the request checks, cursor
// pages and the idempotency rule of money requests.
import { ActionError } from './routes/action_error.mjs';

export const providerHosts = {
  whop: process.env.ORVANE_WHOP_HOST ?? 'whop.com',
  stripeCheckout: process.env.ORVANE_STRIPE_CHECKOUT_HOST ?? 'checkout.stripe.com',
  stripeConnect: process.env.ORVANE_STRIPE_CONNECT_HOST ?? 'connect.stripe.com',
};

const kUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function isUuid(value) {
  return typeof value === 'string' && kUuid.test(value);
}

// A request amount: whole cents, above 0, at most €1,000.
export function isRequestAmount(value) {
  return Number.isSafeInteger(value) && value > 0 && value <= 1_000_000_000 &&
    value % 10_000 === 0;
}

export function refuse(code, status = 400) {
  throw new ActionError(status, code);
}

export function checkProvider(provider) {
  if (provider !== undefined && provider !== 'whop' && provider !== 'stripe') {
    refuse('invalid_request');
  }
  return provider === 'whop' ? 'whop' : 'stripe';
}

// {limit, cursor}: newest first, the cursor being the offset of the next page as text.
export function cursorPage(list, payload) {
  const limit = payload?.limit ?? 25;
  const cursor = payload?.cursor ?? null;
  if (!Number.isSafeInteger(limit) || limit < 1 || limit > 100) refuse('invalid_request');
  const offset = cursor === null ? 0 : Number(cursor);
  if (cursor !== null && (typeof cursor !== 'string' || !Number.isSafeInteger(offset) || offset < 0)) {
    refuse('invalid_request');
  }
  const next = offset + limit;
  return { items: list.slice(offset, next), next_cursor: next < list.length ? String(next) : null };
}

// Money requests by idempotency key, per account and action: the same key and payload answer
// the first result again; the same key with another payload is a conflict.
export class IdempotentRequests {
  #requests = new Map(); // user id + action + key -> { payload, result }

  clear() {
    this.#requests.clear();
  }

  run(userId, action, payload, make) {
    const id = `${userId}\n${action}\n${payload.idempotency_key}`;
    const text = JSON.stringify(payload, Object.keys(payload).sort());
    const known = this.#requests.get(id);
    if (known) {
      if (known.payload !== text) refuse('idempotency_conflict', 409);
      return known.result;
    }
    const result = make();
    this.#requests.set(id, { payload: text, result });
    return result;
  }
}
