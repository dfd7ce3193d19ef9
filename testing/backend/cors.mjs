// Cross-origin access for the browser build of the pages: only the pages' own origin may read the
// backend's replies, on every backend route, with the headers its backend client sends. A
// preflight from that origin is answered 204; one from any other origin gets no permission.
const kAllowedHeaders = 'apikey, authorization, content-type, x-client-info, x-supabase-api-version';
const kAllowedMethods = 'GET, POST, PUT, PATCH, DELETE, OPTIONS';

// The headers a reply to `requestOrigin` carries (none for another origin or no origin).
export function corsHeaders(pagesOrigin, requestOrigin) {
  if (!pagesOrigin || requestOrigin !== pagesOrigin) return {};
  return { 'access-control-allow-origin': pagesOrigin, vary: 'Origin' };
}

export function preflightReply(pagesOrigin, requestOrigin) {
  const allowed = corsHeaders(pagesOrigin, requestOrigin);
  if (!allowed['access-control-allow-origin']) return { status: 204, headers: { vary: 'Origin' }, body: '' };
  return { status: 204, body: '', headers: { ...allowed,
    'access-control-allow-headers': kAllowedHeaders,
    'access-control-allow-methods': kAllowedMethods,
    'access-control-max-age': '600' } };
}
