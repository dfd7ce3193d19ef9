// The "security_status" action: how recently the bearer's session verified a second factor and
// how the account's factor trust stands, derived from the stand-in's state. A session is fresh
// for fresh_seconds after its step-up (tokens.mjs); every verified TOTP factor of the account
// is trusted from its first verification, with source "first_setup". A test changes the
// reply with POST /__control/security: the members it gives replace the derived ones
// ("factor_trust" member by member), until reset.
import { nowSeconds } from '../clock.mjs';
import { sessionAssurance } from '../tokens.mjs';
import { factorVerifiedAt } from './factors.mjs';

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

// "YYYY-MM-DDTHH:MM:SS.ffffffZ", the form the hosted backend writes.
function trustTime(seconds) {
  return new Date(seconds * 1000).toISOString().replace(/\.(\d{3})Z$/, '.$1000Z');
}

export function securityStatus({ account, sessionId }) {
  const { verifiedAt, verifiedFactor } = sessionAssurance(sessionId);
  const trusted = account.factors.filter((f) => f.factor_type === 'totp' &&
    f.status === 'verified');
  const freshSeconds = script.fresh_seconds ?? kDefaultFreshSeconds;
  const freshUntil = verifiedAt === null ? 0 : verifiedAt + freshSeconds;
  const derivedTrust = {
    session_factor_trusted: trusted.some((f) => f.id === verifiedFactor),
    provider_enrolled: trusted.length > 0,
    recovery: null,
    trusted_factors: trusted.map((f) => ({ factor_id: f.id,
      trusted_at: trustTime(factorVerifiedAt(f.id) ?? 0), source: 'first_setup' })),
    bootstrap: 'consumed',
    primary_methods: ['oauth'],
  };
  return {
    fresh: freshUntil > nowSeconds(),
    enrolled: trusted.length > 0,
    fresh_seconds: freshSeconds,
    fresh_until: freshUntil,
    ...script,
    factor_trust: { ...derivedTrust, ...script.factor_trust },
  };
}
