// The "security_status" action: how recently the bearer's session verified a trusted factor and
// how the account's factor trust stands (routes/trust.mjs), derived from the stand-in's state.
// A session is fresh for fresh_seconds after a step-up with a trusted factor (tokens.mjs). A
// test changes the reply with POST /__control/security: the members it gives replace the
// derived ones ("factor_trust" member by member), until reset.
//
// The sensitive actions answer "mfa_required" while the account has a trusted factor and the
// session is not fresh at "aal2": `stepUpRefusal` is the one check, made by the action router
// before any reply of theirs, scripted or built in.
import { nowSeconds } from '../clock.mjs';
import { sessionAssurance } from '../tokens.mjs';
import { factorTrust, trustedFactors } from './trust.mjs';

const kDefaultFreshSeconds = 900;
let script = {};

export function resetSecurityStatus() {
  script = {};
}

export function scriptSecurityStatus(fields) {
  if (fields === null || typeof fields !== 'object' || Array.isArray(fields)) {
    throw new Error('the security script must be an object');
  }
  script = { ...script, ...fields,
    factor_trust: { ...script.factor_trust, ...fields.factor_trust } };
  return script;
}

// { fresh, freshUntil, freshSeconds, sessionFactor } of the bearer's session.
export function sessionFreshness(account, sessionId) {
  const { aal, verifiedAt, verifiedFactor } = sessionAssurance(sessionId);
  const freshSeconds = script.fresh_seconds ?? kDefaultFreshSeconds;
  const trusted = trustedFactors(account).some((f) => f.factor_id === verifiedFactor);
  const freshUntil = verifiedAt === null ? null : verifiedAt + freshSeconds;
  const fresh = aal === 'aal2' && trusted && freshUntil !== null && freshUntil > nowSeconds();
  return { fresh, freshUntil: fresh ? freshUntil : null, freshSeconds, sessionFactor: verifiedFactor };
}

export function securityStatus({ account, sessionId }) {
  const { fresh, freshUntil, freshSeconds, sessionFactor } = sessionFreshness(account, sessionId);
  const derivedTrust = factorTrust(account, sessionFactor);
  return {
    enforced: true,
    fresh,
    enrolled: derivedTrust.provider_enrolled,
    fresh_seconds: freshSeconds,
    fresh_until: freshUntil,
    ...script,
    factor_trust: { ...derivedTrust, ...script.factor_trust },
  };
}

const kSensitiveActions = new Set(['checkout', 'withdraw', 'payout_onboard', 'payout_refresh',
  'refund_request', 'account_export']);

function sensitive(action, payload) {
  return kSensitiveActions.has(action) ||
    (action === 'support_create' && payload?.category === 'deletion');
}

// 403 "mfa_required" for a sensitive action the session may not take yet, else null.
export function stepUpRefusal(action, payload, { account, sessionId }) {
  if (!sensitive(action, payload) || trustedFactors(account).length === 0) return null;
  return sessionFreshness(account, sessionId).fresh ? null
    : { status: 403, body: { error: 'mfa_required' } };
}
