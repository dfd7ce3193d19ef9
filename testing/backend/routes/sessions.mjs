// Default replies of the session actions, over the stand-in's own server sessions
// (tokens.mjs): "sessions_page" lists the account's sessions that have not ended, this one
// first and then the most recently refreshed, at most kPageSize; "sign_out_others" ends every
// other one, so their tokens stop working. createSessions backs the control route that gives an
// account many sessions at once.
import { createSession, liveSessions, revokeSession } from '../tokens.mjs';

const kPageSize = 50;

function time(seconds) {
  return new Date(seconds * 1000).toISOString().replace('.000Z', 'Z');
}

function listed(session, current) {
  return { id: session.id, current, label: session.label, created_at: time(session.createdAt),
    updated_at: time(session.updatedAt), expires_at: null };
}

export const sessionActions = {
  sessions_page: ({ account, sessionId }) => {
    const live = liveSessions(account.id);
    const current = live.find((s) => s.id === sessionId);
    // Newest first; among sessions refreshed in the same second, the one made later.
    const others = live.filter((s) => s !== current).reverse()
      .sort((a, b) => b.updatedAt - a.updatedAt);
    const items = [current, ...others].slice(0, kPageSize);
    return { current_session_id: sessionId,
      items: items.map((s) => listed(s, s === current)),
      total: live.length, more: live.length > kPageSize };
  },
  sign_out_others: ({ account, sessionId }) => {
    for (const session of liveSessions(account.id)) {
      if (session.id !== sessionId) revokeSession(session.id);
    }
    return { confirmed: true };
  },
};

// POST /__control/sessions {user_id, count, label?}: `count` new sessions of the account (made
// when new), each with its first tokens.
export function createSessions({ user_id, count, label } = {}) {
  if (typeof user_id !== 'string') throw new Error('"user_id" is required');
  if (!Number.isSafeInteger(count) || count < 1 || count > 1000) {
    throw new Error('"count" must be 1 to 1000');
  }
  return { sessions: Array.from({ length: count }, () => createSession({ user_id, label })) };
}
