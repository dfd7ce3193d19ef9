// The stand-in backend: the hosted backend's authentication, action and storage routes as the
// client uses them, in memory, with control routes (routes/control.mjs) to script faults and
// read the request log. Node's standard library only. This file is the transport: arguments,
// certificates, sockets; what a request gets is dispatch.mjs's to decide.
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
import { dispatch, kDefaultPublishableKey, parseJsonBody, replyBytes } from './dispatch.mjs';
import { pagesSite } from './pages.mjs';
import { seed } from './seed.mjs';
import { configureReleases } from './routes/updates.mjs';

const { values: options } = parseArgs({
  options: {
    'tls-dir': { type: 'string' },
    http: { type: 'boolean', default: false },
    port: { type: 'string', default: '0' },
    'publishable-key': { type: 'string', default: kDefaultPublishableKey },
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
const served = new WeakSet(); // sockets that carried a request before
let origin; // this server's own origin, for the addresses it hands out; set once listening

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

// A reply as replyBytes frames it; one cut short closes its connection after the body, so that
// no later exchange reads the difference.
function send(res, reply) {
  const { status, headers, bytes, cut } = replyBytes(reply);
  res.writeHead(status, headers);
  if (cut) {
    // Once the reply has ended, res no longer holds its socket (keep-alive would hold it open).
    const { socket } = res;
    res.end(bytes, () => socket.destroy());
    return;
  }
  res.end(bytes);
}

// Carries out what dispatch.mjs decided for the request.
function carryOut(req, res, outcome) {
  if (outcome.kind === 'reply') return send(res, outcome);
  if (outcome.kind === 'hang') return outcome.dropped.then(() => req.socket.destroy());
  return req.socket.destroy();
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
  const { json, reply: refused } = parseJsonBody(raw, req.headers['content-type']);
  if (refused) return send(res, refused);
  if (pages && req.headers.host === pages.host) return send(res, pages.serve(req.method, url.pathname));
  const client = new AbortController();
  res.on('close', () => client.abort());
  const outcome = await dispatch({ method: req.method, path: url.pathname, query: url.searchParams,
    headers: req.headers, raw, json, reused, signal: client.signal },
  { origin, pagesOrigin, publishableKey: options['publishable-key'] });
  return carryOut(req, res, outcome);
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
    server.close();
    server.closeAllConnections();
    process.exit(0);
  });
}
