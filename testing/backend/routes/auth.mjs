// /auth/v1/: the token grants (refresh token, PKCE) and the current user.
import { authenticate, exchangeRefreshToken, publicUser } from '../tokens.mjs';
import { pkceGrant } from './google.mjs';

export function tokenGrant(request) {
  if (request.query.get('grant_type') !== 'pkce') return refreshGrant(request);
  request.entry.grant_type = 'pkce';
  return pkceGrant(request);
}

export function refreshGrant({ query, json, entry }) {
  entry.grant_type = query.get('grant_type');
  if (entry.grant_type !== 'refresh_token') {
    return { status: 400, body: { code: 400, error_code: 'unsupported_grant_type',
      msg: 'unsupported grant type' } };
  }
  const result = exchangeRefreshToken(json?.refresh_token);
  entry.exchanged = Boolean(result.exchanged);
  if (result.exchanged) Object.assign(entry, { session_id: result.sessionId,
    user_id: result.userId, reused: result.reused });
  return result;
}

export function currentUser({ headers }) {
  const who = authenticate(headers.authorization);
  if (who.refusal) return who.refusal;
  return { status: 200, body: publicUser(who.account) };
}
