// The launch credit: one promotion for every account (POST /__control/promo sets or removes
// it), claimed once per account with "promo_claim", and the launch-credit status that
// "promo_status" answers: {can_claim, promotion: null | {credit_micros}, claim: null |
// {id, state: "claimed", expires_at, promotion: {credit_micros, name}}}. A campaign that spends
// the claim turns its state to "used" (routes/campaigns.mjs).
import { randomUUID } from 'node:crypto';
import { isoTime, nowSeconds } from '../clock.mjs';
import { ActionError } from './action_error.mjs';

const kDefaultPromotion = { credit_micros: 25_000_000, name: 'Launch credit' };
const kClaimLifetimeSeconds = 30 * 24 * 3600;

let promotion = { ...kDefaultPromotion };
const claims = new Map(); // user id -> { id, state, expires_at, promotion }

// {promotion: {credit_micros, name} | null}: the promotion offered from now on; claims made
// keep theirs.
export function scriptPromo({ promotion: next } = {}) {
  if (next !== null && !(Number.isSafeInteger(next?.credit_micros) && next.credit_micros > 0 &&
    typeof next.name === 'string' && next.name !== '')) {
    throw new Error('"promotion" is null or {credit_micros: positive integer, name: text}');
  }
  promotion = next && { credit_micros: next.credit_micros, name: next.name };
  return { promotion };
}

// The account's claim, or undefined.
export function claimOf(userId) {
  return claims.get(userId);
}

export function resetPromo() {
  promotion = { ...kDefaultPromotion };
  claims.clear();
}

export const promoActions = {
  promo_status: ({ account }) => {
    const claim = claims.get(account.id) ?? null;
    return { can_claim: Boolean(promotion) && !claim,
      promotion: promotion && { credit_micros: promotion.credit_micros },
      claim };
  },
  promo_claim: ({ account }) => {
    if (claims.has(account.id)) throw new ActionError(409, 'promo_already_claimed');
    if (!promotion) throw new ActionError(404, 'promo_no_promotion');
    const claim = { id: randomUUID(), state: 'claimed',
      expires_at: isoTime(nowSeconds() + kClaimLifetimeSeconds), promotion: { ...promotion } };
    claims.set(account.id, claim);
    return { claim };
  },
};
