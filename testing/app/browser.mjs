// The person's browser, for the tests: registered as the https handler in the test home, so
// that the program's own way of opening an address (GIO's default handler) runs unchanged.
//
//   node browser.mjs --ca CA.pem --backend https://127.0.0.1:N --record FILE URL
//
// The stand-in's Google sign-in page is followed as a browser would: its redirect leads to the
// program's loopback listener, which is then asked for the page it answers. Every other
// address (a payment page) is only recorded. Each address opened adds one JSON line to FILE:
// {"opened": URL} for a recorded one, {"signed_in": STATUS} for a sign-in, whose address and
// redirect are never written down (they carry the challenge and the one-use code).
import { appendFileSync, readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { parseArgs } from 'node:util';

const { values: options, positionals } = parseArgs({
  options: { ca: { type: 'string' }, backend: { type: 'string' }, record: { type: 'string' } },
  allowPositionals: true,
});

function get(url, ca) {
  return new Promise((resolve, reject) => {
    const client = url.protocol === 'https:' ? https : http;
    client.get(url, { ca }, (reply) => {
      reply.resume();
      reply.on('end', () => resolve(reply));
    }).on('error', reject);
  });
}

async function signIn(url) {
  const authorized = await get(url, readFileSync(options.ca));
  const location = authorized.headers.location;
  if (authorized.statusCode !== 302 || !location) return `authorize answered ${authorized.statusCode}`;
  const listener = new URL(location);
  if (listener.protocol !== 'http:' || listener.hostname !== '127.0.0.1') {
    return 'authorize redirected off the loopback';
  }
  return (await get(listener)).statusCode;
}

const record = (entry) => appendFileSync(options.record, `${JSON.stringify(entry)}\n`);
for (const text of positionals) {
  const url = new URL(text);
  if (url.origin === options.backend && url.pathname === '/auth/v1/authorize') {
    record({ signed_in: await signIn(url).catch((e) => `failed: ${e.code ?? e.message}`) });
  } else {
    record({ opened: url.href });
  }
}
