// Google sign-in through the authentication service: the public settings, the authorisation
// page the browser opens, and the PKCE grant (RFC 7636) that turns its code into tokens.
//
// The authorisation page approves at once (there is no Google here): it redirects the browser
// to redirect_to with a fresh one-use code, good for kCodeLifetimeSeconds on the stand-in's
// clock. It takes only an S256 challenge (method "s256" in any case, 43 base64url characters).
// A test can script the next redirects instead (POST /__control/authorize): an error, or a
// redirect that carries nothing.
import { createHash, randomUUID } from 'node:crypto';
import { nowSeconds } from '../clock.mjs';
import { createSession } from '../tokens.mjs';

const kCodeLifetimeSeconds = 300;
const codes = new Map(); // code -> { challenge, issuedAt, account }
const scripts = []; // the next authorisation redirects, in order
let defaultAccount = {}; // whom an approval signs in when no script names anyone: a new account

export function resetGoogle() {
  codes.clear();
  scripts.length = 0;
  defaultAccount = {};
}

// {user_id, email}: the account that approvals sign in from now on unless a script names one
// (the development seed's account).
export function setDefaultSignIn(account) {
  defaultAccount = { user_id: account.user_id, email: account.email };
}

// { redirect: "code" | "error" | "none", error?, error_code?, user_id?, email? } for the next
// authorisation request; user_id and email choose the account a code signs in.
export function scriptAuthorize(script) {
  if (!['code', 'error', 'none'].includes(script?.redirect)) {
    throw new Error('redirect must be "code", "error" or "none"');
  }
  scripts.push(script);
  return scripts.length;
}

export function providerSettings() {
  return { status: 200, body: {
    external: { email: true, google: true, phone: false },
    disable_signup: false,
    mailer_autoconfirm: false,
    phone_autoconfirm: false,
    saml_enabled: false,
  } };
}

function refuse(status, error_code, msg) {
  return { status, body: { code: status, error_code, msg } };
}

// The project's allowed redirects: the desktop's loopback listener, and the browser pages' own
// origin when the stand-in serves them.
function allowedRedirect(text, pagesOrigin) {
  try {
    const url = new URL(text);
    const loopback = url.protocol === 'http:' && url.hostname === '127.0.0.1';
    return loopback || (pagesOrigin !== undefined && url.origin === pagesOrigin) ? url : undefined;
  } catch {
    return undefined;
  }
}

export function authorize({ query, entry, pagesOrigin }) {
  if (query.get('provider') !== 'google') {
    return refuse(400, 'validation_failed', 'Unsupported provider: provider is not enabled');
  }
  const target = allowedRedirect(query.get('redirect_to') ?? '', pagesOrigin);
  if (!target) return refuse(400, 'validation_failed', 'redirect_to is not allowed');
  const challenge = query.get('code_challenge');
  if (!challenge) return refuse(400, 'validation_failed', 'PKCE flow requires code_challenge');
  if ((query.get('code_challenge_method') ?? '').toLowerCase() !== 's256') {
    return refuse(400, 'validation_failed', 'code challenge method must be S256');
  }
  // SHA-256 in URL-safe Base64 without padding.
  if (!/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
    return refuse(400, 'validation_failed', 'code challenge must be 43 base64url characters');
  }

  const script = scripts.shift() ?? { redirect: 'code' };
  entry.redirect = script.redirect;
  if (script.redirect === 'code') {
    const code = randomUUID();
    const named = script.user_id !== undefined || script.email !== undefined;
    const { user_id, email } = named ? script : defaultAccount;
    codes.set(code, { challenge, issuedAt: nowSeconds(), account: { user_id, email } });
    target.searchParams.append('code', code);
  } else if (script.redirect === 'error') {
    target.searchParams.append('error', script.error ?? 'access_denied');
    target.searchParams.append('error_code', script.error_code ?? 'provider_refused');
    target.searchParams.append('error_description', 'The person declined to sign in');
  }
  return { status: 302, body: {}, headers: { location: target.href } };
}

// POST /auth/v1/token?grant_type=pkce {auth_code, code_verifier}. A code is good for one
// attempt, until it expires.
export function pkceGrant({ json, entry }) {
  const stored = typeof json?.auth_code === 'string' ? codes.get(json.auth_code) : undefined;
  if (stored) codes.delete(json.auth_code);
  if (typeof json?.code_verifier !== 'string' || json.code_verifier === '') {
    return refuse(400, 'validation_failed',
      'invalid request: both auth code and code verifier should be non-empty');
  }
  if (!stored) {
    return refuse(404, 'flow_state_not_found', 'invalid flow state, no valid flow state found');
  }
  if (nowSeconds() > stored.issuedAt + kCodeLifetimeSeconds) {
    return refuse(422, 'flow_state_expired', 'invalid flow state, flow state has expired');
  }
  const computed = createHash('sha256').update(json.code_verifier, 'ascii').digest('base64url');
  if (computed !== stored.challenge) {
    return refuse(400, 'bad_code_verifier',
      'code challenge does not match previously saved code verifier');
  }
  const { user_id, session_id, ...tokens } = createSession(stored.account);
  Object.assign(entry, { session_id, user_id });
  return { status: 200, body: tokens };
}
