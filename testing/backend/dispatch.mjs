// What the stand-in does with one request, apart from any transport: the route table, the key
// check and the scripted faults (faults.mjs), and the control routes. server.mjs carries the
// outcome over a socket; the workspace's tests carry it in-process, so that a fault means the
// same in both. Importing this module starts nothing.
//
// A request is { method, path, query: URLSearchParams, headers (lower-case names), raw: Buffer,
// json (the parsed body, if any), reused (the connection carried a request before), signal
// (aborts when the client gives up; optional) }. The outcome is one of
//   { kind: 'reply', status, body?, raw?, contentType?, headers?, contentLength? }
//   { kind: 'drop' }     close the connection without answering
//   { kind: 'hang', dropped: Promise }   answer nothing; close once `dropped` settles (a reset)
// A reply whose announced length (replyBytes) differs from its bytes is cut off: the
// transport sends the bytes and then closes the connection.
import { corsHeaders, preflightReply } from './cors.mjs';
import { holdUntilReleased, releaseHeld, takeFault } from './faults.mjs';
import { beginEntry, redact } from './log.mjs';
import { actionCall } from './routes/actions.mjs';
import { currentUser, tokenGrant } from './routes/auth.mjs';
import { control, controlPrefix } from './routes/control.mjs';
import { findFactorRoute } from './routes/factors.mjs';
import { logout } from './routes/logout.mjs';
import { authorize, providerSettings } from './routes/google.mjs';
import { creativesPrefix, getCreative } from './routes/storage.mjs';
import { getManifest, getRelease, manifestRoute, releasesPrefix } from './routes/updates.mjs';

export const kDefaultPublishableKey = 'stand-in-publishable-key';

// Routes: [method, path, handler, key required]. The storage route matches by prefix.
const routes = [
  ['POST', '/auth/v1/token', tokenGrant, true],
  ['GET', '/auth/v1/settings', providerSettings, true],
  ['GET', '/auth/v1/authorize', authorize, false],  // opened by the browser, without a key
  ['GET', '/auth/v1/user', currentUser, true],
  ['POST', '/auth/v1/logout', logout, true],
  ['POST', '/functions/v1/api', actionCall, true],
  ['GET', manifestRoute, getManifest, false],  // the updater sends no key
];

function findRoute(method, path) {
  if (method === 'GET' && path.startsWith(creativesPrefix)) {
    return { route: creativesPrefix, handler: getCreative, keyed: false };
  }
  const factor = findFactorRoute(method, path);
  if (factor) return factor;
  if (method === 'GET' && path.startsWith(releasesPrefix)) {
    return { route: releasesPrefix, handler: getRelease, keyed: false };
  }
  const found = routes.find(([m, p]) => m === method && p === path);
  return found && { route: found[1], handler: found[2], keyed: found[3] };
}

// Resolvers of the hung requests, so that a reset (or the server's end) closes them.
const hung = new Set();

export function dropHung() {
  for (const drop of hung) drop();
  hung.clear();
}

// The body of a request as JSON when it says it is JSON: { json } (json undefined for an empty
// or other body), or { reply } refusing a body that does not parse.
export function parseJsonBody(raw, contentType) {
  const text = raw.toString('utf8');
  if (text === '' || !(contentType ?? '').startsWith('application/json')) return { json: undefined };
  try {
    return { json: JSON.parse(text) };
  } catch {
    return { reply: { kind: 'reply', status: 400, body: { error: 'invalid_json' } } };
  }
}

// A reply's status, headers and bytes as sent. `contentLength` (storage only): 'none' sends the
// body without a length (chunked); a number is announced whatever the body's length. A null
// body is sent as JSON null (a money receipt the server never received). `cut` is true when the
// announced length is not the body's: the connection ends after the bytes.
export function replyBytes({ status, body, raw, contentType, headers, contentLength }) {
  const json = JSON.stringify(body === undefined ? {} : body);
  const bytes = raw ?? Buffer.from(typeof body === 'string' ? body : json);
  const announced = contentLength ?? bytes.length;
  return {
    status,
    headers: {
      'content-type': contentType ?? 'application/json',
      ...headers,
      ...(announced === 'none' ? {} : { 'content-length': announced }),
    },
    bytes,
    cut: announced !== 'none' && announced !== bytes.length,
  };
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A control route (routes/control.mjs): its reply, or 400 with the reason it was refused.
function controlReply(request, origin) {
  try {
    return { kind: 'reply', ...control(request, { dropHung, releaseHeld, origin }) };
  } catch (e) {
    return { kind: 'reply', status: 400, body: { error: String(e.message) } };
  }
}

// The outcome of one request. `origin` is the stand-in's own origin (for the addresses it hands
// out); `pagesOrigin` the one origin whose pages may call it (cors.mjs), if any.
export async function dispatch(request, { origin, pagesOrigin, publishableKey = kDefaultPublishableKey }) {
  if (request.path.startsWith(controlPrefix)) return controlReply(request, origin);
  const { method, path, query, headers, json, reused, signal } = request;
  const found = findRoute(method === 'OPTIONS'
    ? headers['access-control-request-method'] ?? 'GET' : method, path);
  const { apikey } = headers;
  const entry = beginEntry({
    method,
    route: found?.route ?? path,
    query: redact(Object.fromEntries(query)),
    apikey: apikey === undefined ? 'missing' : apikey === publishableKey ? 'ok' : 'wrong',
    bearer: /^Bearer /.test(headers.authorization ?? ''),
  });
  const cors = corsHeaders(pagesOrigin, headers.origin);
  if (method === 'OPTIONS') {
    entry.preflight = headers['access-control-request-method'] ?? null;
    entry.outcome = 'replied';
    const reply = preflightReply(pagesOrigin, headers.origin);
    entry.status = reply.status;
    return { kind: 'reply', ...reply, headers: { ...cors, ...reply.headers } };
  }
  let answered = false;
  signal?.addEventListener('abort', () => {
    if (!answered) entry.outcome = 'client_closed';  // also after a hang
  });
  const finish = (outcome, reply) => {
    answered = true;
    entry.outcome = outcome;
    if (!reply) return { kind: 'drop' };
    entry.status = reply.status;
    return { kind: 'reply', ...reply, headers: { ...cors, ...reply.headers } };
  };

  if (!found) return finish('replied', { status: 404, body: { error: 'not_found' } });
  const fault = takeFault(found.route, json?.action);
  if (fault) entry.fault = Object.keys(fault).filter((k) => k !== 'route' && k !== 'action');
  // An action call that a fault answers is logged with its action and payload all the same.
  if (fault && found.handler === actionCall && typeof json?.action === 'string') {
    Object.assign(entry, { action: json.action, payload: redact(json.payload) });
  }
  if (fault?.drop && (fault.drop !== 'reused' || reused)) return finish('dropped');
  if (fault?.delay_ms) await sleep(fault.delay_ms);
  if (fault?.hold) {
    entry.outcome = 'held';
    await holdUntilReleased();
    if (entry.outcome === 'held') entry.outcome = 'pending';
  }
  if (signal?.aborted) return { kind: 'drop' };  // the client gave up meanwhile
  if (fault?.hang) {
    entry.outcome = 'hung';
    return { kind: 'hang', dropped: new Promise((resolve) => hung.add(resolve)) };
  }
  const scripted = fault && (fault.status !== undefined || fault.body_text !== undefined ||
    fault.body !== undefined || fault.body_bytes !== undefined);
  if (scripted && !fault.bad_body && !fault.commit_then_drop) {
    const raw = fault.body_bytes === undefined ? undefined : Buffer.alloc(fault.body_bytes, 'x');
    return finish('replied', { status: fault.status ?? 200, body: fault.body_text ?? fault.body,
      raw, headers: fault.headers });
  }
  if (found.keyed && entry.apikey !== 'ok') {
    return finish('replied', { status: 401, body: { message: 'Invalid API key' } });
  }
  const reply = found.handler({ headers, path, query, json, entry, origin, pagesOrigin });
  if (fault?.commit_then_drop) return finish('committed_then_dropped');
  if (fault?.bad_body) {
    return finish('replied', { status: fault.status ?? reply.status, body: '{"truncated": ' });
  }
  if (fault?.truncated) {
    const bytes = Buffer.from(typeof reply.body === 'string' ? reply.body
      : JSON.stringify(reply.body ?? {}));
    return finish('truncated', { status: reply.status, raw: bytes.subarray(0, bytes.length >> 1),
      contentLength: bytes.length });
  }
  return finish('replied', reply);
}
