// POST /functions/v1/api {"action", "payload"}: the action router. Every action answers 200
// with its default reply (below, else {}) unless a test set another with
// POST /__control/actions; errors are {"error": code} as the hosted function answers them.
import { authenticate } from '../tokens.mjs';
import { redact } from '../log.mjs';

const builtIn = {
  me: ({ account }) => ({ user_id: account.id, email: account.email, environment: 'test',
    restricted: false, closure_requested_at: null, payments: { countries: [] } }),
  account_access: ({ account }) => ({ user_id: account.id, email: account.email,
    environment: 'test', restricted: true, closure_requested_at: null,
    payments: { countries: [] } }),
  register_device: ({ payload }) => ({ device_id: payload?.id ?? null }),
  reserve: () => ({ placement: null, reason: 'no_inventory', retry_after: 60 }),
};

const scripted = new Map(); // action -> { status, body }

export function setActionReply({ action, status = 200, body = {} }) {
  if (typeof action !== 'string' || action === '') throw new Error('"action" is required');
  scripted.set(action, { status, body });
}

export function resetActions() {
  scripted.clear();
}

export function actionCall({ headers, json, entry }) {
  const who = authenticate(headers.authorization);
  if (who.refusal) return { status: who.refusal.status, body: { error: 'invalid_session' } };
  Object.assign(entry, { user_id: who.claims.sub, session_id: who.claims.session_id });
  if (typeof json?.action !== 'string') return { status: 400, body: { error: 'invalid_action' } };
  const { action, payload } = json;
  Object.assign(entry, { action, payload: redact(payload) });
  const reply = scripted.get(action);
  if (reply) return reply;
  const make = builtIn[action];
  return { status: 200, body: make ? make({ account: who.account, payload }) : {} };
}
