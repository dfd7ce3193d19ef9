// /auth/v1/factors: time-based one-time-password factors of the bearer's account, as the hosted
// authentication service keeps them. Enrolment makes an unverified factor with a fresh secret;
// a challenge is good for kChallengeSeconds on the stand-in's clock; a verification checks the
// code (totp.mjs, one step either side allowed for clock drift) and answers new tokens of the
// same server session at "aal2" (tokens.mjs), the factor then verified. As strict as a real
// verifier: a code is good once (RFC 6238 section 5.2: the step it was accepted in, and every
// earlier one, are refused as a wrong code), and kMaxFailures failed verifications of a factor
// within kFailureWindowSeconds make its verify answer 429 until the oldest leaves the window.
// Enrolling beside a verified factor, or removing a verified factor, takes a token at "aal2";
// once none is left, the account's sessions refresh to "aal1". Every factor route is logged
// and faulted under its own path, ids included, so a test sees the path exactly as sent.
//
// Factors live in the account's "factors" list, which GET /auth/v1/user reports; records a
// test gave POST /__control/session (a phone factor, say) stay there beside them.
import { randomBytes, randomUUID } from 'node:crypto';
import { nowSeconds } from '../clock.mjs';
import { base32Encode, kStepSeconds, totpCode } from '../totp.mjs';
import { authenticate, dropToFirstFactor, findAccount, stepUpSession } from '../tokens.mjs';

const kFactorsPath = '/auth/v1/factors';
const kChallengeSeconds = 300;
const kMaxFactors = 10;
const kIssuer = 'orvane stand-in';
const kMaxFailures = 5;
const kFailureWindowSeconds = 300;
const secrets = new Map(); // factor id -> secret bytes
const challenges = new Map(); // challenge id -> { factorId, expiresAt }
const verifiedAt = new Map(); // factor id -> seconds of its first verification
const acceptedSteps = new Map(); // factor id -> the time step of the code accepted last
const failures = new Map(); // factor id -> seconds of its failed verifications, oldest first

export function resetFactors() {
  secrets.clear();
  challenges.clear();
  verifiedAt.clear();
  acceptedSteps.clear();
  failures.clear();
}

function refuse(status, error_code, msg) {
  return { status, body: { code: status, error_code, msg } };
}

function isoTime(seconds) {
  return new Date(seconds * 1000).toISOString();
}

// A TOTP factor of the account, unverified, with a new secret.
export function addFactor(account, friendlyName) {
  const now = nowSeconds();
  const factor = { id: randomUUID(), friendly_name: friendlyName ?? null, factor_type: 'totp',
    status: 'unverified', created_at: isoTime(now), updated_at: isoTime(now) };
  account.factors.push(factor);
  const secret = randomBytes(20);
  secrets.set(factor.id, secret);
  return { factor, secret: base32Encode(secret) };
}

export function markVerified(factor) {
  const now = nowSeconds();
  Object.assign(factor, { status: 'verified', updated_at: isoTime(now) });
  if (!verifiedAt.has(factor.id)) verifiedAt.set(factor.id, now);
}

// When the factor was first verified (seconds), or null.
export function factorVerifiedAt(factorId) {
  return verifiedAt.get(factorId) ?? null;
}

// The code an authenticator shows now (or at `seconds`) for the factor.
export function currentCode(factorId, seconds = nowSeconds()) {
  const secret = secrets.get(factorId);
  if (!secret) throw new Error('no such TOTP factor');
  return totpCode(secret, seconds);
}

// The time step whose code `code` is, among those allowed now, or null.
function matchingStep(factorId, code) {
  if (typeof code !== 'string') return null;
  const now = Math.floor(nowSeconds() / kStepSeconds);
  const matches = (step) => currentCode(factorId, step * kStepSeconds) === code;
  return [now - 1, now, now + 1].find(matches) ?? null;
}

// The factor's failed verifications that still count against it.
function recentFailures(factorId) {
  const recent = (failures.get(factorId) ?? [])
    .filter((at) => nowSeconds() < at + kFailureWindowSeconds);
  failures.set(factorId, recent);
  return recent;
}

// A picture for the enrolment reply: SVG markup, as the authentication service sends it (its
// browser client makes the data address), carrying the otpauth URI as its title. Not a
// scannable QR code; the client passes it on without reading it.
function qrPicture(uri) {
  const escaped = uri.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="180" height="180">` +
    `<title>${escaped}</title><rect width="180" height="180" fill="#fff"/></svg>`;
}

function enroll({ who, json }) {
  const { account } = who;
  if (json?.factor_type !== 'totp') return refuse(422, 'validation_failed', 'factor_type must be totp');
  const name = json.friendly_name;
  if (name !== undefined && typeof name !== 'string') {
    return refuse(422, 'validation_failed', 'friendly_name must be text');
  }
  // A second factor is enrolled only from a session that proved one of the verified ones.
  if (who.claims.aal !== 'aal2' && account.factors.some((f) => f.status === 'verified')) {
    return refuse(403, 'insufficient_aal', 'AAL2 required to enroll a new factor');
  }
  if (account.factors.some((f) => name && f.friendly_name === name)) {
    return refuse(422, 'mfa_factor_name_conflict',
      `A factor with the friendly name "${name}" for this user already exists`);
  }
  if (account.factors.length >= kMaxFactors) {
    return refuse(422, 'too_many_enrolled_mfa_factors', 'Maximum number of factors reached');
  }
  const { factor, secret } = addFactor(account, name);
  const uri = `otpauth://totp/${encodeURIComponent(kIssuer)}:${encodeURIComponent(account.email)}` +
    `?secret=${secret}&issuer=${encodeURIComponent(kIssuer)}&algorithm=SHA1&digits=6&period=30`;
  return { status: 200, body: { id: factor.id, type: 'totp', friendly_name: factor.friendly_name,
    totp: { qr_code: qrPicture(uri), secret, uri } } };
}

function challenge({ factor }) {
  const id = randomUUID();
  const expiresAt = nowSeconds() + kChallengeSeconds;
  challenges.set(id, { factorId: factor.id, expiresAt });
  return { status: 200, body: { id, type: 'totp', expires_at: expiresAt } };
}

function verify({ who, factor, json, entry }) {
  const found = challenges.get(json?.challenge_id);
  if (!found || found.factorId !== factor.id) {
    return refuse(422, 'mfa_factor_not_found', 'MFA factor with the provided challenge ID not found');
  }
  if (nowSeconds() > found.expiresAt) {
    challenges.delete(json.challenge_id);
    return refuse(422, 'mfa_challenge_expired', 'MFA challenge has expired, verify against another challenge or create a new challenge.');
  }
  const recent = recentFailures(factor.id);
  if (recent.length >= kMaxFailures) {
    return refuse(429, 'over_request_rate_limit', 'Request rate limit reached');
  }
  const step = matchingStep(factor.id, json.code);
  if (step === null || step <= (acceptedSteps.get(factor.id) ?? -1)) {
    recent.push(nowSeconds());
    return refuse(422, 'mfa_verification_failed', 'Invalid TOTP code entered');
  }
  acceptedSteps.set(factor.id, step);
  challenges.delete(json.challenge_id);
  markVerified(factor);
  entry.session_id = who.claims.session_id;
  return { status: 200, body: stepUpSession(who.claims.session_id, factor.id) };
}

function unenroll({ who, factor }) {
  if (factor.status === 'verified' && who.claims.aal !== 'aal2') {
    return refuse(403, 'insufficient_aal', 'AAL2 required to unenroll verified factor');
  }
  const { factors } = who.account;
  factors.splice(factors.indexOf(factor), 1);
  secrets.delete(factor.id);
  verifiedAt.delete(factor.id);
  acceptedSteps.delete(factor.id);
  failures.delete(factor.id);
  for (const [id, c] of challenges) if (c.factorId === factor.id) challenges.delete(id);
  if (!factors.some((f) => f.status === 'verified')) dropToFirstFactor(who.account.id);
  return { status: 200, body: { id: factor.id } };
}

// The bearer's account and, for a path with an id, its TOTP factor of exactly that id.
function withFactor(handler, needsFactor) {
  return (request) => {
    const who = authenticate(request.headers.authorization);
    if (who.refusal) return who.refusal;
    Object.assign(request.entry, { user_id: who.claims.sub });
    if (!needsFactor) return handler({ ...request, who });
    const id = request.path.slice(kFactorsPath.length + 1).split('/')[0];
    const factor = who.account.factors.find((f) => f.id === id && f.factor_type === 'totp');
    if (!factor) return refuse(404, 'mfa_factor_not_found', 'Factor not found');
    return handler({ ...request, who, factor });
  };
}

const kRoutes = [
  ['POST', /^\/auth\/v1\/factors$/, withFactor(enroll, false)],
  ['POST', /^\/auth\/v1\/factors\/[^/]+\/challenge$/, withFactor(challenge, true)],
  ['POST', /^\/auth\/v1\/factors\/[^/]+\/verify$/, withFactor(verify, true)],
  ['DELETE', /^\/auth\/v1\/factors\/[^/]+$/, withFactor(unenroll, true)],
];

// The route of a factor request, filed under its own path; nothing for other paths.
export function findFactorRoute(method, path) {
  const found = kRoutes.find(([m, pattern]) => m === method && pattern.test(path));
  return found && { route: path, handler: found[2], keyed: true };
}

// POST /__control/factors {user_id, friendly_name?, verified?} -> {id, secret}
// GET  /__control/factors/code?factor_id=ID[&at=seconds] -> {code}
export function factorControl({ method, route, query, json }) {
  if (method === 'POST' && route === 'factors') {
    const account = findAccount(json?.user_id);
    if (!account) throw new Error('no account with that "user_id"');
    const { factor, secret } = addFactor(account, json.friendly_name);
    if (json.verified) markVerified(factor);
    return { id: factor.id, secret };
  }
  if (method === 'GET' && route === 'factors/code') {
    const at = query.get('at');
    return { code: currentCode(query.get('factor_id'), at === null ? undefined : Number(at)) };
  }
  return undefined;
}
