// /auth/v1/logout: ends the bearer's own server session (scope "local"), as the hosted service
// does; its refresh tokens then find no session.
import { authenticate, revokeSession } from '../tokens.mjs';

export function logout({ headers, query, entry }) {
  entry.scope = query.get('scope');
  const who = authenticate(headers.authorization);
  if (who.refusal) return who.refusal;
  revokeSession(who.claims.session_id);
  Object.assign(entry, { session_id: who.claims.session_id, session_ended: true });
  return { status: 204, body: '' };
}
