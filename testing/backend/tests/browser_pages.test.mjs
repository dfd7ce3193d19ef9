// What the browser build of the pages meets at the stand-in: its own host serving the build with
// the header set, CORS for its origin only, and the Google sign-in taken back to its origin.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kPages = 'https://app.example.test';
const kKey = 'stand-in-publishable-key';

describe('browser pages', () => {
  let standIn;
  let dir;
  let port;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'orvane-pages-'));
    writeFileSync(join(dir, 'index.html'), '<!doctype html><title>workspace</title>');
    writeFileSync(join(dir, '_headers'), "/*\n  Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\n" +
      '  Referrer-Policy: no-referrer\n  X-Content-Type-Options: nosniff\n');
    standIn = await startStandIn('--pages', dir, '--pages-origin', kPages);
    port = standIn.port;
  });
  after(async () => {
    await standIn.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  // A request with the Host (and Origin) a browser sends to the mapped test hosts.
  function request(method, path, headers) {
    return new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port, method, path, headers }, (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => { body += chunk; });
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
      });
      req.on('error', reject);
      req.end();
    });
  }
  const atPages = (path) => request('GET', path, { host: 'app.example.test' });

  test('the pages host serves the workspace at "/" and "/auth/callback" with the header set', async () => {
    for (const path of ['/', '/auth/callback', '/index.html']) {
      const reply = await atPages(path);
      assert.equal(reply.status, 200, path);
      assert.match(reply.body, /<title>workspace/);
      assert.equal(reply.headers['content-security-policy'], "default-src 'self'; frame-ancestors 'none'");
      assert.equal(reply.headers['referrer-policy'], 'no-referrer');
      assert.equal(reply.headers['x-content-type-options'], 'nosniff');
    }
    for (const path of ['/_headers', '/missing.js', '/auth/callback/x', '/%2e%2e/server.mjs']) {
      const reply = await atPages(path);
      assert.equal(reply.status, 404, path);
      assert.equal(reply.headers['x-content-type-options'], 'nosniff');
    }
  });

  test('only the pages origin may read backend replies; its preflight is allowed', async () => {
    const preflight = (origin) => request('OPTIONS', '/functions/v1/api', { origin,
      'access-control-request-method': 'POST',
      'access-control-request-headers': 'apikey,authorization,content-type,x-client-info' });
    const allowed = await preflight(kPages);
    assert.equal(allowed.status, 204);
    assert.equal(allowed.headers['access-control-allow-origin'], kPages);
    for (const name of ['apikey', 'authorization', 'content-type', 'x-client-info']) {
      assert.ok(allowed.headers['access-control-allow-headers'].split(', ').includes(name), name);
    }
    assert.match(allowed.headers['access-control-allow-methods'], /\bPOST\b/);
    const foreign = await preflight('https://elsewhere.example.test');
    assert.equal(foreign.headers['access-control-allow-origin'], undefined);

    const settings = await request('GET', '/auth/v1/settings', { origin: kPages, apikey: kKey });
    assert.equal(settings.headers['access-control-allow-origin'], kPages);
    assert.equal(JSON.parse(settings.body).external.google, true);
    const refused = await request('POST', '/functions/v1/api', { origin: kPages, apikey: kKey });
    assert.equal(refused.status, 401);
    assert.equal(refused.headers['access-control-allow-origin'], kPages);
    assert.equal(typeof JSON.parse(refused.body).error, 'string');
    const log = await standIn.log();
    assert.ok(log.some((e) => e.method === 'OPTIONS' && e.route === '/functions/v1/api' &&
      e.preflight === 'POST' && e.status === 204));
  });

  test('the Google sign-in goes back to the pages origin only', async () => {
    const query = (redirect) => new URLSearchParams({ provider: 'google', redirect_to: redirect,
      code_challenge_method: 's256', code_challenge: 'a'.repeat(43), prompt: 'select_account' });
    const back = await request('GET', `/auth/v1/authorize?${query(`${kPages}/auth/callback`)}`, {});
    assert.equal(back.status, 302);
    const location = new URL(back.headers.location);
    assert.equal(`${location.origin}${location.pathname}`, `${kPages}/auth/callback`);
    assert.equal(location.searchParams.getAll('code').length, 1);
    const elsewhere = await request('GET',
      `/auth/v1/authorize?${query('https://elsewhere.example.test/auth/callback')}`, {});
    assert.equal(elsewhere.status, 400);
  });

  test('a logout is logged with the session it ended', async () => {
    const session = await standIn.control('session', {});
    const logout = await request('POST', '/auth/v1/logout?scope=local', { origin: kPages,
      apikey: kKey, authorization: `Bearer ${session.access_token}` });
    assert.equal(logout.status, 204);
    assert.equal(logout.headers['access-control-allow-origin'], kPages);
    const entries = await standIn.log();
    const logged = entries.find((e) => e.route === '/auth/v1/logout');
    assert.equal(logged.session_ended, true);
    assert.equal(logged.session_id, session.session_id);
  });
});
