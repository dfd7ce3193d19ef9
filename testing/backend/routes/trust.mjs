// Factor trust: which of an account's verified authenticators count for sensitive actions, and
// the set-up protocol that makes one count (mfa_trust_begin, _bind, _commit, _status, _cancel).
// Every call carries a request id; the same action with the same id answers its first outcome,
// refusals included, and with another payload "idempotency_conflict". An authorisation lasts
// kAuthorizationSeconds on the stand-in's clock.
//
// A factor bound to an authorisation is held until that authorisation is committed (a set-up
// cancelled or expired after its code was verified leaves it untrusted); a factor verified outside the protocol (as native tests and the control route do)
// counts as trusted from its first verification, source "first_setup".
import { randomUUID } from 'node:crypto';
import { nowSeconds } from '../clock.mjs';
import { ActionError } from './action_error.mjs';
import { factorVerifiedAt } from './factors.mjs';
import { sessionFreshness } from './security_status.mjs';

const kAuthorizationSeconds = 600;
const kAuthorizationPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const authorizations = new Map(); // authorization id -> record (below)
const outcomes = new Map(); // action + request id -> { payload, status, body }

export function resetTrust() {
  authorizations.clear();
  outcomes.clear();
}

// "YYYY-MM-DDTHH:MM:SS.ffffffZ", the form the hosted backend writes.
export function trustTime(seconds) {
  return new Date(seconds * 1000).toISOString().replace(/\.(\d{3})Z$/, '.$1000Z');
}

function accountAuthorizations(account) {
  return [...authorizations.values()].filter((a) => a.userId === account.id);
}

function expired(authorization) {
  return authorization.state !== 'committed' && authorization.state !== 'cancelled' &&
    nowSeconds() >= authorization.expiresAt;
}

function committedFor(account, factorId) {
  return accountAuthorizations(account).find((a) => a.factorId === factorId &&
    a.state === 'committed');
}

// Bound to a set-up that has not been committed (open, expired or cancelled).
function held(account, factorId) {
  return accountAuthorizations(account).some((a) => a.factorId === factorId &&
    a.state !== 'committed');
}

// The verified TOTP factors that count for sensitive actions, with when and how they came to.
export function trustedFactors(account) {
  return account.factors
    .filter((f) => f.factor_type === 'totp' && f.status === 'verified')
    .filter((f) => committedFor(account, f.id) || !held(account, f.id))
    .map((f) => {
      const committed = committedFor(account, f.id);
      return { factor_id: f.id,
        trusted_at: committed?.trustedAt ?? trustTime(factorVerifiedAt(f.id) ?? 0),
        source: committed?.mode ?? 'first_setup' };
    })
    .slice(0, 3);
}

function pendingRecord(authorization) {
  const { id: authorization_id, mode, factorId: factor_id } = authorization;
  if (expired(authorization)) {
    return { state: 'expired', authorization_id, expired_at: trustTime(authorization.expiresAt) };
  }
  switch (authorization.state) {
    case 'awaiting_provider':
      return { state: 'awaiting_provider', authorization_id, mode,
        expires_at: trustTime(authorization.expiresAt) };
    case 'bound':
      return { state: 'bound', authorization_id, mode, factor_id,
        expires_at: trustTime(authorization.expiresAt) };
    case 'committed':
      return { state: 'committed', authorization_id, mode, factor_id,
        trusted_at: authorization.trustedAt, source: mode };
    default:
      return { state: 'cancelled', authorization_id, cancelled_at: authorization.cancelledAt };
  }
}

// The factor-trust record of the account; `authorizationId` picks the pending one to report,
// else the newest one still open.
export function factorTrust(account, sessionFactor, authorizationId) {
  const trusted = trustedFactors(account);
  const verified = account.factors.some((f) => f.factor_type === 'totp' && f.status === 'verified');
  const everTrusted = trusted.length > 0 || accountAuthorizations(account)
    .some((a) => a.state === 'committed');
  const chosen = authorizationId === undefined
    ? accountAuthorizations(account).filter((a) => a.state === 'awaiting_provider' ||
      a.state === 'bound').at(-1)
    : authorizations.get(authorizationId);
  return {
    session_factor_trusted: trusted.some((f) => f.factor_id === sessionFactor),
    provider_enrolled: verified,
    recovery: null,
    trusted_factors: trusted,
    bootstrap: verified || everTrusted ? 'consumed' : 'eligible',
    pending: chosen && chosen.userId === account.id ? pendingRecord(chosen) : null,
    primary_methods: ['oauth'],
  };
}

function refuse(code, status = 409) {
  throw new ActionError(status, code);
}

function ownAuthorization(account, id) {
  const authorization = typeof id === 'string' ? authorizations.get(id) : undefined;
  if (!authorization || authorization.userId !== account.id) refuse('trust_authorization_unknown', 404);
  return authorization;
}

function openAuthorization(account, id) {
  const authorization = ownAuthorization(account, id);
  if (authorization.state === 'cancelled') refuse('trust_authorization_cancelled');
  if (authorization.state === 'committed') refuse('trust_authorization_consumed');
  if (expired(authorization)) refuse('trust_authorization_expired');
  return authorization;
}

function begin({ account, fresh }) {
  const trusted = trustedFactors(account);
  if (accountAuthorizations(account).some((a) => !expired(a) &&
    (a.state === 'awaiting_provider' || a.state === 'bound'))) refuse('trust_pending_exists');
  let mode;
  if (trusted.length === 0) {
    if (factorTrust(account, null).bootstrap !== 'eligible') refuse('trust_recovery_required');
    mode = 'first_setup';
  } else {
    if (!fresh) refuse('trust_freshness_required', 403);
    mode = 'backup';
  }
  const authorization = { id: randomUUID(), userId: account.id, mode, state: 'awaiting_provider',
    expiresAt: nowSeconds() + kAuthorizationSeconds };
  authorizations.set(authorization.id, authorization);
  return { authorization_id: authorization.id, mode, expires_at: trustTime(authorization.expiresAt) };
}

function bind({ account, payload }) {
  const authorization = openAuthorization(account, payload.authorization_id);
  const factor = account.factors.find((f) => f.id === payload.factor_id && f.factor_type === 'totp');
  if (!factor || factor.status !== 'unverified') refuse('trust_factor_invalid', 422);
  if (authorization.state === 'bound' && authorization.factorId !== factor.id) refuse('trust_conflict');
  Object.assign(authorization, { state: 'bound', factorId: factor.id });
  return { bound: true, factor_id: factor.id, expires_at: trustTime(authorization.expiresAt) };
}

function commit({ account, payload, sessionFactor }) {
  const authorization = openAuthorization(account, payload.authorization_id);
  if (authorization.state !== 'bound') refuse('trust_bind_required');
  const factor = account.factors.find((f) => f.id === authorization.factorId);
  if (!factor || factor.status !== 'verified' || sessionFactor !== factor.id) {
    refuse('trust_bind_required');
  }
  Object.assign(authorization, { state: 'committed', trustedAt: trustTime(nowSeconds()) });
  return { trusted: true, factor_id: factor.id, trusted_at: authorization.trustedAt,
    source: authorization.mode };
}

function cancel({ account, payload }) {
  const authorization = ownAuthorization(account, payload.authorization_id);
  if (authorization.state === 'committed') refuse('trust_authorization_consumed');
  if (authorization.state !== 'cancelled') {
    Object.assign(authorization, { state: 'cancelled', cancelledAt: trustTime(nowSeconds()) });
  }
  return { cancelled: true, cancelled_at: authorization.cancelledAt };
}

function status({ account, payload, sessionFactor }) {
  if (payload.authorization_id !== undefined) ownAuthorization(account, payload.authorization_id);
  return factorTrust(account, sessionFactor, payload.authorization_id);
}

// One action: its request id checked, its first outcome kept and answered again.
function replayable(action, handler) {
  return (context) => {
    const payload = context.payload ?? {};
    const requestId = payload.request_id;
    if (typeof requestId !== 'string' || !kAuthorizationPattern.test(requestId)) {
      throw new ActionError(400, 'invalid_request');
    }
    const key = `${action}:${context.account.id}:${requestId}`;
    const seen = outcomes.get(key);
    const shape = JSON.stringify(payload);
    if (seen) {
      if (seen.payload !== shape) throw new ActionError(409, 'idempotency_conflict');
      if (seen.error) throw new ActionError(seen.status, seen.error);
      return seen.body;
    }
    const { fresh, sessionFactor } = sessionFreshness(context.account, context.sessionId);
    try {
      const body = handler({ ...context, payload, fresh, sessionFactor });
      outcomes.set(key, { payload: shape, body });
      return body;
    } catch (e) {
      if (e instanceof ActionError) outcomes.set(key, { payload: shape, status: e.status, error: e.code });
      throw e;
    }
  };
}

export const trustActions = {
  mfa_trust_begin: replayable('begin', begin),
  mfa_trust_bind: replayable('bind', bind),
  mfa_trust_commit: replayable('commit', commit),
  mfa_trust_status: replayable('status', status),
  mfa_trust_cancel: replayable('cancel', cancel),
};
