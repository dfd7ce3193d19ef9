// POST /functions/v1/api {"action", "payload"}: the action router. A call of an action is
// answered, in this order of precedence, by the next reply queued for it
// (POST /__control/actions/queue, taken once each, in order), by the reply set for it
// (POST /__control/actions, kept until reset), by its default reply (below and
// routes/account.mjs, policy.mjs, promo.mjs, growth.mjs, delivery.mjs, offers.mjs,
// campaigns.mjs, funding.mjs, earnings.mjs, support.mjs, reports.mjs and account_export.mjs), or by
// 200 {}. Errors are {"error": code} as the hosted function answers them. Every call is logged
// with its action and payload, whichever reply it gets. A bearer that is missing, malformed, expired or of a
// revoked session is refused with 401 before any of that, as the hosted service refuses it;
// so is, with 403 "policy_required", an action that the published Terms hold back until the
// account accepts them (routes/policy.mjs), whatever reply was queued or set for it, and so,
// with 403 "mfa_required", is a sensitive action the session has not stepped up for
// (routes/security_status.mjs).
import { authenticate } from '../tokens.mjs';
import { redact } from '../log.mjs';
import { accountActions } from './account.mjs';
import { exportActions } from './account_export.mjs';
import { ActionError } from './action_error.mjs';
import { campaignActions } from './campaigns.mjs';
import { deliveryActions } from './delivery.mjs';
import { deviceActions } from './devices.mjs';
import { earningsActions, moneySummary } from './earnings.mjs';
import { fundingActions } from './funding.mjs';
import { growthActions } from './growth.mjs';
import { offerActions } from './offers.mjs';
import { policyActions, policyRefusal } from './policy.mjs';
import { promoActions } from './promo.mjs';
import { reportActions } from './reports.mjs';
import { securityStatus, stepUpRefusal } from './security_status.mjs';
import { sessionActions } from './sessions.mjs';
import { supportActions } from './support.mjs';
import { trustActions } from './trust.mjs';

const builtIn = {
  ...accountActions,
  ...policyActions,
  ...promoActions,
  security_status: securityStatus,
  ...trustActions,
  ...growthActions,
  ...deviceActions,
  ...sessionActions,
  ...deliveryActions,
  ...offerActions,
  ...supportActions,
  ...reportActions,
  ...exportActions,
  ...campaignActions,
  ...fundingActions,
  ...earningsActions,
  // The balances and payout records reflect the money the account's requests moved.
  me: (context) => moneySummary(context.account.id, accountActions.me(context)),
  account_access: (context) => moneySummary(context.account.id, accountActions.account_access(context)),
};

const scripted = new Map(); // action -> { status, body }
const queued = new Map(); // action -> [{ status, body }, ...]

function checkedReply({ action, status = 200, body = {} }) {
  if (typeof action !== 'string' || action === '') throw new Error('"action" is required');
  if (!Number.isInteger(status) || status < 100 || status > 599) {
    throw new Error('"status" must be an HTTP status');
  }
  return { status, body };
}

export function setActionReply(reply) {
  scripted.set(reply?.action, checkedReply(reply ?? {}));
}

// Gives how many replies are now queued for the action.
export function queueActionReply(reply) {
  const checked = checkedReply(reply ?? {});
  const replies = queued.get(reply.action) ?? [];
  replies.push(checked);
  queued.set(reply.action, replies);
  return replies.length;
}

export function resetActions() {
  scripted.clear();
  queued.clear();
}

function defaultReply(action, context) {
  const make = builtIn[action];
  if (!make) return { status: 200, body: {} };
  try {
    return { status: 200, body: make(context) };
  } catch (e) {
    if (e instanceof ActionError) return { status: e.status, body: { error: e.code } };
    throw e;
  }
}

export function actionCall({ headers, json, entry, origin }) {
  const who = authenticate(headers.authorization);
  if (who.refusal) return { status: 401, body: { error: 'invalid_session' } };
  Object.assign(entry, { user_id: who.claims.sub, session_id: who.claims.session_id });
  if (typeof json?.action !== 'string') return { status: 400, body: { error: 'invalid_action' } };
  const { action, payload } = json;
  Object.assign(entry, { action, payload: redact(payload) });
  const refusal = policyRefusal(action, who.account) ??
    stepUpRefusal(action, payload, { account: who.account, sessionId: who.claims.session_id });
  if (refusal) return refusal;
  const next = queued.get(action)?.shift();
  if (next) return next;
  return scripted.get(action) ?? defaultReply(action, { account: who.account,
    sessionId: who.claims.session_id, payload, origin });
}
