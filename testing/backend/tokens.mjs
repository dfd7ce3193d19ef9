// Accounts, server sessions and their tokens. Access tokens are JWTs (HS256 under a secret of
// this run) carrying sub, session_id, aal, exp and a jti of their own (so two tokens issued in
// the same second still differ); refresh tokens are random and rotate on every exchange.
// A used refresh token is forgiven as the hosted service forgives it, and only so: when it is
// the parent of the session's current one (the client lost the reply of its exchange; it gets
// the current one again) or, when a test sets the service's reuse interval, within that many
// seconds of its first use (a new one of the same session). Any other reuse revokes the session.
import { createHmac, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto';
import { nowSeconds } from './clock.mjs';

const secret = randomBytes(32);
const accounts = new Map(); // user id -> { id, email, factors }
const sessions = new Map(); // session id -> { id, userId, aal, lifetime, revoked, current,
//                                             label, createdAt, updatedAt }
const refreshTokens = new Map(); // token -> { sessionId, parent, usedAt: seconds or null }
// Seconds a used refresh token stays good after its first use; null: no such window (the
// strict default, so that a test of reuse means what it says).
let reuseIntervalSeconds = null;

function base64url(data) {
  return Buffer.from(data).toString('base64url');
}

function sign(text) {
  return createHmac('sha256', secret).update(text).digest();
}

// A JWT of these claims under this run's secret (access tokens, signed storage addresses).
export function signJwt(claims) {
  const header = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = base64url(JSON.stringify(claims));
  return `${header}.${body}.${base64url(sign(`${header}.${body}`))}`;
}

// The claims of a JWT made by signJwt, or { fault: 'malformed' | 'signature' }. The expiry is
// the caller's to check.
export function verifyJwt(token) {
  const parts = String(token).split('.');
  if (parts.length !== 3) return { fault: 'malformed' };
  const expected = sign(`${parts[0]}.${parts[1]}`);
  const given = Buffer.from(parts[2], 'base64url');
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) {
    return { fault: 'signature' };
  }
  return { claims: JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8')) };
}

function issueAccessToken(session) {
  const now = nowSeconds();
  return signJwt({
    sub: session.userId,
    session_id: session.id,
    aal: session.aal,
    role: 'authenticated',
    iat: now,
    exp: now + session.lifetime,
    jti: randomUUID(),
  });
}

// A new refresh token of the session, made its current one.
function newRefreshToken(session, parent) {
  const token = base64url(randomBytes(16));
  refreshTokens.set(token, { sessionId: session.id, parent, usedAt: null });
  session.current = token;
  return token;
}

function issuePair(session, refreshToken) {
  session.updatedAt = nowSeconds();
  return {
    access_token: issueAccessToken(session),
    token_type: 'bearer',
    expires_in: session.lifetime,
    expires_at: nowSeconds() + session.lifetime,
    refresh_token: refreshToken,
    user: publicUser(accounts.get(session.userId)),
  };
}

export function publicUser(account) {
  return { id: account.id, aud: 'authenticated', role: 'authenticated', email: account.email,
    factors: account.factors };
}

export function findAccount(userId) {
  return accounts.get(userId);
}

export function resetTokens() {
  accounts.clear();
  sessions.clear();
  refreshTokens.clear();
  reuseIntervalSeconds = null;
}

// { reuse_interval_seconds: unsigned integer | null }: the service's reuse interval, until reset.
export function setRefreshRules({ reuse_interval_seconds: seconds }) {
  if (seconds !== null && !(Number.isSafeInteger(seconds) && seconds >= 0)) {
    throw new Error('"reuse_interval_seconds" must be an unsigned integer or null');
  }
  reuseIntervalSeconds = seconds;
  return { reuse_interval_seconds: seconds };
}

// The account of `user_id` (a new id when none), made when new; gives its id.
export function ensureAccount({ user_id, email, factors = [] }) {
  const id = user_id ?? randomUUID();
  if (!accounts.has(id)) {
    accounts.set(id, { id, email: email ?? `${id.slice(0, 8)}@example.test`, factors });
  }
  return id;
}

// A new server session (and its account when new); the first pair of tokens with its ids.
// `label` names it in the account's session list.
export function createSession({ user_id, email, aal = 'aal1', expires_in = 3600, factors = [],
  label = 'orvane on Linux' }) {
  const id = ensureAccount({ user_id, email, factors });
  const session = { id: randomUUID(), userId: id, aal, lifetime: expires_in, revoked: false,
    label, createdAt: nowSeconds() };
  sessions.set(session.id, session);
  return { user_id: id, session_id: session.id, ...issuePair(session, newRefreshToken(session)) };
}

// The account's sessions that have not ended, oldest first.
export function liveSessions(userId) {
  return [...sessions.values()].filter((s) => s.userId === userId && !s.revoked);
}

export function revokeSession(sessionId) {
  const session = sessions.get(sessionId);
  if (session) session.revoked = true;
  return Boolean(session);
}

// A second factor verified in the session: the same server session, now at "aal2", with a new
// pair whose refresh token follows the current one (which counts as used, so the old one is
// forgiven as after a lost reply). Remembers when and with which factor, for the security
// status.
export function stepUpSession(sessionId, factorId) {
  const session = sessions.get(sessionId);
  const previous = refreshTokens.get(session.current);
  previous.usedAt ??= nowSeconds();
  Object.assign(session, { aal: 'aal2', verifiedAt: nowSeconds(), verifiedFactor: factorId });
  return issuePair(session, newRefreshToken(session, session.current));
}

// The account has no verified factor left: its sessions' next tokens are at "aal1" again.
export function dropToFirstFactor(userId) {
  for (const session of sessions.values()) if (session.userId === userId) session.aal = 'aal1';
}

// { aal, verifiedAt, verifiedFactor } of a server session (verifiedAt null before any step-up).
export function sessionAssurance(sessionId) {
  const { aal, verifiedAt = null, verifiedFactor = null } = sessions.get(sessionId);
  return { aal, verifiedAt, verifiedFactor };
}

// The refresh-token grant. { status, body, exchanged, reused }: exchanged when a new pair was
// issued, reused when the token had been used before and was forgiven.
export function exchangeRefreshToken(token) {
  const entry = typeof token === 'string' ? refreshTokens.get(token) : undefined;
  if (!entry) {
    return { status: 400, body: { code: 400, error_code: 'refresh_token_not_found',
      msg: 'Invalid Refresh Token: Refresh Token Not Found' } };
  }
  const session = sessions.get(entry.sessionId);
  if (session.revoked) {
    return { status: 403, body: { code: 403, error_code: 'session_not_found',
      msg: 'Session from session_id claim in JWT does not exist' } };
  }
  const granted = (refreshToken, reused) => ({ status: 200, body: issuePair(session, refreshToken),
    exchanged: true, reused, sessionId: session.id, userId: session.userId });
  if (entry.usedAt === null) {
    entry.usedAt = nowSeconds();
    return granted(newRefreshToken(session, token), false);
  }
  if (refreshTokens.get(session.current).parent === token) return granted(session.current, true);
  if (reuseIntervalSeconds !== null && nowSeconds() <= entry.usedAt + reuseIntervalSeconds) {
    return granted(newRefreshToken(session, token), true);
  }
  session.revoked = true;
  return { status: 400, body: { code: 400, error_code: 'refresh_token_already_used',
    msg: 'Invalid Refresh Token: Already Used' } };
}

// The bearer's claims and account, or { status, body } of the refusal: 401 for a missing bearer,
// 403 for one that is malformed, wrongly signed or expired, as the authentication service
// answers (the action route answers every refusal with its own 401).
export function authenticate(authorization) {
  const refuse = (status, error_code, msg) => ({ refusal: { status, body: { code: status,
    error_code, msg } } });
  const match = /^Bearer (.+)$/.exec(authorization ?? '');
  if (!match) return refuse(401, 'no_authorization', 'This endpoint requires a Bearer token');
  const { claims, fault } = verifyJwt(match[1]);
  if (fault === 'malformed') return refuse(403, 'bad_jwt', 'invalid JWT: token is malformed');
  if (fault) return refuse(403, 'bad_jwt', 'invalid JWT: signature is invalid');
  if (claims.exp <= nowSeconds()) return refuse(403, 'bad_jwt', 'invalid JWT: token is expired');
  const session = sessions.get(claims.session_id);
  if (!session || session.revoked) {
    return refuse(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
  }
  return { claims, account: accounts.get(claims.sub) };
}
