// The stand-in backend: the hosted backend's authentication, action and storage routes as the
// client uses them, in memory, with control routes (routes/control.mjs) to script faults and
// read the request log. Node's standard library only.
//
//   node server.mjs --tls-dir DIR [--port N] [--publishable-key KEY] [--seed]
//   node server.mjs --http [--port N] [--publishable-key KEY] [--seed]
//   ... [--pages DIR --pages-origin https://HOST] [--tls-name NAME ...]
//   ... [--release-tree DIR --release-key FILE]   what updates/publish-next packs and signs
//   ... [--keep-alive-seconds N]   how long an idle connection stays open (5)
//
// HTTPS on 127.0.0.1 with a certificate from a test CA made into DIR (DIR/ca.pem is the root
// to trust); --http serves plain HTTP instead, for browser tests that route requests to it.
// Once listening it prints one line to stdout: {"port": N}. --seed fills the store for the
// development run first (seed.mjs).
//
// --pages serves the browser build in DIR (npm run build:browser) to requests for the host of
// --pages-origin (pages.mjs), lets that origin call the backend routes (cors.mjs) and take the
// Google sign-in back to it; --tls-name adds a DNS name to the certificate (a test host that a
// browser maps to 127.0.0.1), given with a fresh --tls-dir.
import { readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { parseArgs } from 'node:util';
import { makeTestCertificates } from './certs.mjs';
import { corsHeaders, preflightReply } from './cors.mjs';
import { holdUntilReleased, releaseHeld, takeFault } from './faults.mjs';
import { beginEntry, redact } from './log.mjs';
import { pagesSite } from './pages.mjs';
import { actionCall } from './routes/actions.mjs';
import { currentUser, tokenGrant } from './routes/auth.mjs';
import { control, controlPrefix } from './routes/control.mjs';
import { findFactorRoute } from './routes/factors.mjs';
import { logout } from './routes/logout.mjs';
import { authorize, providerSettings } from './routes/google.mjs';
import { creativesPrefix, getCreative } from './routes/storage.mjs';
import { seed } from './seed.mjs';
import { configureReleases, getManifest, getRelease, manifestRoute, releasesPrefix }
  from './routes/updates.mjs';

const { values: options } = parseArgs({
  options: {
    'tls-dir': { type: 'string' },
    http: { type: 'boolean', default: false },
    port: { type: 'string', default: '0' },
    'publishable-key': { type: 'string', default: 'stand-in-publishable-key' },
    seed: { type: 'boolean', default: false },
    'release-tree': { type: 'string' },
    'release-key': { type: 'string' },
    pages: { type: 'string' },
    'pages-origin': { type: 'string' },
    'tls-name': { type: 'string', multiple: true, default: [] },
    'keep-alive-seconds': { type: 'string', default: '5' },
  },
});
configureReleases(options['release-tree'], options['release-key']);
if (!options.http && !options['tls-dir']) {
  console.error('server.mjs: give --tls-dir DIR (or --http)');
  process.exit(2);
}
const keepAliveSeconds = Number(options['keep-alive-seconds']);
if (!Number.isInteger(keepAliveSeconds) || keepAliveSeconds < 1) {
  console.error('server.mjs: --keep-alive-seconds takes a whole number of seconds');
  process.exit(2);
}
if (options.seed) seed();
if (Boolean(options.pages) !== Boolean(options['pages-origin'])) {
  console.error('server.mjs: --pages and --pages-origin go together');
  process.exit(2);
}
const pagesOrigin = options['pages-origin'] && new URL(options['pages-origin']).origin;
const pages = options.pages && { host: new URL(pagesOrigin).host, serve: pagesSite(options.pages) };

const kMaxRequestBytes = 10 * 1024 * 1024;
const hung = new Set(); // sockets of requests that were told to hang
const served = new WeakSet(); // sockets that carried a request before
let origin; // this server's own origin, for the addresses it hands out; set once listening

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

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > kMaxRequestBytes) {
        reject(new Error('request too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// `contentLength` (storage only): 'none' sends the body chunked; a number is announced
// whatever the body's length, and when it is wrong the connection closes after the body, so
// that no later exchange reads the difference. A null body is sent as JSON null (a money
// receipt the server never received).
function send(res, { status, body, raw, contentType, headers, contentLength }) {
  const json = JSON.stringify(body === undefined ? {} : body);
  const bytes = raw ?? Buffer.from(typeof body === 'string' ? body : json);
  const announced = contentLength ?? bytes.length;
  res.writeHead(status, {
    'content-type': contentType ?? 'application/json',
    ...headers,
    ...(announced === 'none' ? {} : { 'content-length': announced }),
  });
  if (announced !== 'none' && announced !== bytes.length) {
    // Once the reply has ended, res no longer holds its socket (keep-alive would hold it open).
    const { socket } = res;
    res.end(bytes, () => socket.destroy());
    return;
  }
  res.end(bytes);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function handleBackend(req, res, { method, path, query, raw, json, reused }) {
  const found = findRoute(method === 'OPTIONS'
    ? req.headers['access-control-request-method'] ?? 'GET' : method, path);
  const apikey = req.headers.apikey;
  const entry = beginEntry({
    method,
    route: found?.route ?? path,
    query: redact(Object.fromEntries(query)),
    apikey: apikey === undefined ? 'missing' : apikey === options['publishable-key'] ? 'ok' : 'wrong',
    bearer: /^Bearer /.test(req.headers.authorization ?? ''),
  });
  for (const [name, value] of Object.entries(corsHeaders(pagesOrigin, req.headers.origin))) {
    res.setHeader(name, value);
  }
  if (method === 'OPTIONS') {
    entry.preflight = req.headers['access-control-request-method'] ?? null;
    entry.outcome = 'replied';
    const reply = preflightReply(pagesOrigin, req.headers.origin);
    entry.status = reply.status;
    return send(res, reply);
  }
  let answered = false;
  res.on('close', () => {
    if (!answered) entry.outcome = 'client_closed';  // also after a hang
  });
  const finish = (outcome, reply) => {
    answered = true;
    entry.outcome = outcome;
    if (reply) {
      entry.status = reply.status;
      send(res, reply);
    } else {
      req.socket.destroy();
    }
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
  if (res.destroyed) return undefined;  // the client gave up meanwhile
  if (fault?.hang) {
    entry.outcome = 'hung';
    hung.add(req.socket);
    req.socket.on('close', () => hung.delete(req.socket));
    return undefined;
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
  const reply = found.handler({ headers: req.headers, path, query, json, entry, origin, pagesOrigin });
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

async function handle(req, res, reused) {
  const url = new URL(req.url, 'http://127.0.0.1');
  let raw;
  try {
    raw = await readBody(req);
  } catch {
    if (!res.destroyed) send(res, { status: 413, body: { error: 'request_too_large' } });
    return;
  }
  let json;
  const text = raw.toString('utf8');
  if (text !== '' && (req.headers['content-type'] ?? '').startsWith('application/json')) {
    try {
      json = JSON.parse(text);
    } catch {
      send(res, { status: 400, body: { error: 'invalid_json' } });
      return;
    }
  }
  const request = { method: req.method, path: url.pathname, query: url.searchParams, raw, json,
    reused };
  if (pages && req.headers.host === pages.host) {
    send(res, pages.serve(req.method, url.pathname));
    return;
  }
  if (url.pathname.startsWith(controlPrefix)) {
    try {
      send(res, control(request, {
        dropHung: () => {
          for (const socket of hung) socket.destroy();
          hung.clear();
        },
        releaseHeld,
        origin,
      }));
    } catch (e) {
      send(res, { status: 400, body: { error: String(e.message) } });
    }
    return;
  }
  await handleBackend(req, res, request);
}

function onRequest(req, res) {
  const reused = served.has(req.socket);
  served.add(req.socket);
  handle(req, res, reused).catch((e) => {
    console.error(`stand-in: ${e.message}`);
    if (!res.headersSent && !res.destroyed) send(res, { status: 500, body: { error: 'internal' } });
  });
}

let server;
if (options.http) {
  server = http.createServer(onRequest);
} else {
  const { certPath, keyPath } = makeTestCertificates(options['tls-dir'], options['tls-name']);
  server = https.createServer({ cert: readFileSync(certPath), key: readFileSync(keyPath) },
    onRequest);
}
server.keepAliveTimeout = keepAliveSeconds * 1000;
server.listen(Number(options.port), '127.0.0.1', () => {
  origin = `${options.http ? 'http' : 'https'}://127.0.0.1:${server.address().port}`;
  process.stdout.write(`${JSON.stringify({ port: server.address().port })}\n`);
});
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    for (const socket of hung) socket.destroy();
    server.close();
    server.closeAllConnections();
    process.exit(0);
  });
}
