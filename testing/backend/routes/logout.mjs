// /auth/v1/logout: ends server sessions of the bearer's account as the hosted service does, by
// `scope`: "global" (also when absent) every live one, "others" all but the bearer's, "local"
// the bearer's own. Their refresh tokens then find no session.
import { authenticate, liveSessions, revokeSession } from '../tokens.mjs';

export function logout({ headers, query, entry }) {
  entry.scope = query.get('scope');
  const who = authenticate(headers.authorization);
  if (who.refusal) return who.refusal;
  const scope = entry.scope || 'global';
  if (!['global', 'local', 'others'].includes(scope)) {
    return { status: 400, body: { code: 400, error_code: 'validation_failed',
      msg: `Unsupported logout scope "${scope}"` } };
  }
  const own = who.claims.session_id;
  const ended = scope === 'local' ? [own] : liveSessions(who.claims.sub).map((s) => s.id)
    .filter((id) => scope === 'global' || id !== own);
  for (const id of ended) revokeSession(id);
  Object.assign(entry, { session_id: own, session_ended: ended.includes(own) });
  return { status: 204, body: '' };
}
