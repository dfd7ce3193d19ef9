// The Terms and Privacy Policy: the current document set, each account's acceptance, and the
// enforcement that refuses chosen actions with 403 "policy_required" while the signed-in
// account has not accepted the current version. Nothing is published or enforced until a test
// (POST /__control/policy) or the development seed publishes a version.
//
// "policy_status" and "policy_accept" answer the status record in one of its three shapes:
//   enforced, accepted:     {enforced: true, accepted: true, current, accepted_at: ISO time}
//   enforced, not accepted: {enforced: true, accepted: false, current, accepted_at: null}
//   not enforced:           {enforced: false, accepted: false, current: null, accepted_at: null}
// An acceptance counts for the version it named only: a newly published version is not
// accepted until the account accepts it.
import { createHash } from 'node:crypto';
import { isoTime, nowSeconds } from '../clock.mjs';
import { ActionError } from './action_error.mjs';

// The actions that the workspace and the delivery engine expect to be held back for a review.
const kEnforcedByDefault = ['reserve', 'checkout', 'fund_test', 'refund_request',
  'payout_onboard', 'payout_refresh', 'withdraw', 'account_export'];
// Never held back: they are how an account gets out of the refusal.
const kPolicyActions = ['policy_status', 'policy_accept'];
const kMaxDocumentBytes = 65_536;
const kVersionPattern = /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/;

let published = null; // { version, terms, privacy }, each document { title, body, sha256 }
let enforced = false;
let enforcedActions = new Set(kEnforcedByDefault);
const acceptances = new Map(); // user id -> { version, at: seconds }

function policyDocument(given, title, body) {
  const text = given?.body ?? body;
  const chosen = given?.title ?? title;
  if (typeof chosen !== 'string' || [...chosen].length < 1 || [...chosen].length > 200) {
    throw new Error('a document title has 1 to 200 characters');
  }
  if (typeof text !== 'string' || text === '') throw new Error('a document body is a non-empty text');
  return { title: chosen, body: text, sha256: createHash('sha256').update(text).digest('hex') };
}

function documentSet(version, terms, privacy) {
  if (typeof version !== 'string' || !kVersionPattern.test(version)) {
    throw new Error('"version" is 1 to 64 letters, digits, ".", "_" or "-", from a letter or digit');
  }
  const set = {
    version,
    terms: policyDocument(terms, 'Terms of Service', `Version ${version}.\n\n` +
      'You choose when ads appear on your desktop, and you can pause them at any time.\n' +
      'Only qualifying displays count toward earnings.\n\n' +
      'Advertisers are responsible for their offers; we review campaigns before they run.'),
    privacy: policyDocument(privacy, 'Privacy Policy', `Version ${version}.\n\n` +
      'We keep your account, your devices and the displays shown to you.\n' +
      'Browsing history is never collected.\n\n' +
      'You can export your account records or ask for your account to be deleted.'),
  };
  const bytes = [version, set.terms.title, set.terms.body, set.privacy.title, set.privacy.body]
    .reduce((sum, text) => sum + Buffer.byteLength(text, 'utf8'), 0);
  if (bytes > kMaxDocumentBytes) {
    throw new Error(`the version, titles and bodies exceed ${kMaxDocumentBytes} bytes together`);
  }
  return set;
}

function checkedActions(actions) {
  if (!Array.isArray(actions) || !actions.every((a) => typeof a === 'string' && a !== '')) {
    throw new Error('"actions" is a list of action names');
  }
  if (actions.some((a) => kPolicyActions.includes(a))) {
    throw new Error('the policy actions themselves cannot be held back');
  }
  return new Set(actions);
}

function view() {
  return { enforced, current: published, actions: [...enforcedActions] };
}

// { version?, terms?: {title?, body?}, privacy?: {title?, body?}, enforced?, actions? }:
// `version` publishes a new current document set (texts left out are the stand-in's own) and
// enforces it unless `enforced` is false; `enforced` alone turns enforcement of the published
// set on or off; `actions` replaces the actions held back. Gives {enforced, current, actions}.
export function scriptPolicy({ version, terms, privacy, enforced: enforce, actions } = {}) {
  if (enforce !== undefined && typeof enforce !== 'boolean') {
    throw new Error('"enforced" must be a boolean');
  }
  if (version === undefined && (terms !== undefined || privacy !== undefined)) {
    throw new Error('"terms" and "privacy" are published with a "version"');
  }
  const set = version === undefined ? published : documentSet(version, terms, privacy);
  const next = enforce ?? (version !== undefined || enforced);
  if (next && !set) throw new Error('publish a "version" before enforcing');
  const held = actions === undefined ? enforcedActions : checkedActions(actions);
  published = set;
  enforced = next;
  enforcedActions = held;
  return view();
}

// The account has accepted `version` at `at` (seconds): for the development seed.
export function recordAcceptance(userId, version, at) {
  acceptances.set(userId, { version, at });
}

export function resetPolicy() {
  published = null;
  enforced = false;
  enforcedActions = new Set(kEnforcedByDefault);
  acceptances.clear();
}

function acceptedNow(userId) {
  const acceptance = acceptances.get(userId);
  return enforced && acceptance?.version === published.version ? acceptance : undefined;
}

function status(userId) {
  if (!enforced) return { enforced: false, accepted: false, current: null, accepted_at: null };
  const acceptance = acceptedNow(userId);
  return { enforced: true, accepted: Boolean(acceptance), current: published,
    accepted_at: acceptance ? isoTime(acceptance.at) : null };
}

// The refusal of `action` for the account, when the policy holds it back.
export function policyRefusal(action, account) {
  if (!enforced || !enforcedActions.has(action) || acceptedNow(account.id)) return undefined;
  return { status: 403, body: { error: 'policy_required' } };
}

export const policyActions = {
  policy_status: ({ account }) => status(account.id),
  // {version}: accepts the current version; another one is refused, as the hosted function
  // refuses an agreement to Terms that changed while the person read them. Accepting again
  // keeps the first acceptance's time.
  policy_accept: ({ account, payload }) => {
    if (typeof payload?.version !== 'string') throw new ActionError(400, 'invalid_request');
    if (!enforced) return status(account.id);
    if (payload.version !== published.version) {
      throw new ActionError(409, 'policy_version_mismatch');
    }
    if (!acceptedNow(account.id)) recordAcceptance(account.id, published.version, nowSeconds());
    return status(account.id);
  },
};
