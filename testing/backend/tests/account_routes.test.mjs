// The stand-in's device and session actions over HTTP, as the workspace calls them:
//   node --test testing/backend/tests/account_routes.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const kKey = 'stand-in-publishable-key';
let server;
let base;

before(async () => {
  server = spawn(process.execPath,
    [fileURLToPath(new URL('../server.mjs', import.meta.url)), '--http'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const [line] = await once(server.stdout, 'data');
  base = `http://127.0.0.1:${JSON.parse(line.toString()).port}`;
});
after(() => server.kill());
beforeEach(() => control('reset'));

async function post(path, body, headers = {}) {
  const reply = await fetch(`${base}${path}`, { method: 'POST',
    headers: { 'content-type': 'application/json', apikey: kKey, ...headers },
    body: JSON.stringify(body ?? {}) });
  const text = await reply.text();
  return { status: reply.status, body: text === '' ? null : JSON.parse(text) };
}

async function control(route, body) {
  const reply = await post(`/__control/${route}`, body);
  assert.equal(reply.status, 200, JSON.stringify(reply.body));
  return reply.body;
}

function action(session, name, payload = {}) {
  return post('/functions/v1/api', { action: name, payload },
    { authorization: `Bearer ${session.access_token}` });
}

function refresh(session) {
  return post('/auth/v1/token?grant_type=refresh_token', { refresh_token: session.refresh_token });
}

const kThisMac = '3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13';
const kOtherMac = '9d7a1b2c-3e4f-4a5b-8c6d-7e8f9a0b1c2d';

describe('devices', () => {
  test('registrations are listed newest first, revoked ones stay listed', async () => {
    const me = await control('session', {});
    for (const id of [kOtherMac, kThisMac]) {
      const registered = await action(me, 'register_device', { id, label: 'My Mac',
        platform: 'macos' });
      assert.deepEqual(registered, { status: 200, body: { device_id: id } });
    }
    assert.equal((await action(me, 'revoke_device', { id: kOtherMac })).status, 200);

    const { body } = await action(me, 'devices', { current_device_id: kThisMac });
    assert.equal(body.active_count, 1);
    assert.equal(body.limit, 5);
    assert.deepEqual(body.current, { id: kThisMac, label: 'My Mac', platform: 'macos',
      revoked_at: null });
    assert.deepEqual(body.items.map((d) => d.id), [kThisMac, kOtherMac]);
    assert.match(body.items[1].revoked_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    const status = await action(me, 'device_status', { id: kOtherMac });
    assert.deepEqual(status.body, { id: kOtherMac, revoked_at: body.items[1].revoked_at });
    assert.deepEqual((await action(me, 'device_status', { id: kThisMac })).body,
      { id: kThisMac, revoked_at: null });
    const browser = await action(me, 'devices', { current_device_id: null });
    assert.equal(browser.body.current, null);
  });

  test('refusals: a revoked id, an unknown one, the limit, another account', async () => {
    const me = await control('session', {});
    const someoneElse = await control('session', {});
    await action(me, 'register_device', { id: kThisMac });
    await action(me, 'revoke_device', { id: kThisMac });
    const cases = [
      [me, 'register_device', { id: kThisMac }, 409, 'device_unavailable'],
      [me, 'revoke_device', { id: kOtherMac }, 404, 'device_unavailable'],
      [me, 'device_status', { id: kOtherMac }, 404, 'device_unavailable'],
      [someoneElse, 'revoke_device', { id: kThisMac }, 404, 'device_unavailable'],
    ];
    for (const [who, name, payload, status, error] of cases) {
      assert.deepEqual(await action(who, name, payload), { status, body: { error } },
        `${name} ${JSON.stringify(payload)}`);
    }
    for (let n = 0; n < 5; n += 1) {
      const id = `00000000-0000-4000-8000-00000000000${n}`;
      assert.equal((await action(me, 'register_device', { id })).status, 200);
    }
    assert.deepEqual(await action(me, 'register_device', { id: kOtherMac }),
      { status: 409, body: { error: 'device_limit' } });
    assert.equal((await action(someoneElse, 'devices', {})).body.items.length, 0);
  });
});

describe('sessions', () => {
  const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

  test('this session first, then the most recently refreshed, at most 50', async () => {
    const me = await control('session', {});
    const { sessions } = await control('sessions', { user_id: me.user_id, count: 72,
      label: 'Safari on macOS' });
    await control('session', {});  // another account's
    await control('clock', { advance: 60 });
    const refreshed = await refresh(sessions[0]);  // the oldest of the others, now the newest
    assert.equal(refreshed.status, 200);

    const { status, body } = await action(me, 'sessions_page');
    assert.equal(status, 200);
    assert.equal(body.current_session_id, me.session_id);
    assert.equal(body.total, 73);
    assert.equal(body.more, true);
    assert.equal(body.items.length, 50);
    assert.deepEqual(body.items.slice(0, 2).map((s) => s.id),
      [me.session_id, sessions[0].session_id]);
    assert.deepEqual(body.items.filter((s) => s.current).map((s) => s.id), [me.session_id]);
    // Then the others newest first (the last made leads); the 23 oldest are left out.
    assert.equal(body.items[2].id, sessions[71].session_id);
    assert.equal(body.items[49].id, sessions[24].session_id);
    assert.equal(new Set(body.items.map((s) => s.id)).size, 50);
    for (const item of body.items) {
      assert.match(item.id, uuid);
      assert.match(item.created_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
      assert.match(item.updated_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
      assert.equal(item.expires_at, null);
    }
    assert.equal(body.items[1].label, 'Safari on macOS');
    assert.equal(body.items[0].label, 'orvane on Linux');
  });

  test('a lone session is the whole list', async () => {
    const me = await control('session', {});
    const { body } = await action(me, 'sessions_page');
    assert.equal(body.total, 1);
    assert.equal(body.more, false);
    assert.deepEqual(body.items.map((s) => [s.id, s.current]), [[me.session_id, true]]);
  });

  test('signing out others ends every other session of the account only', async () => {
    const me = await control('session', {});
    const { sessions: others } = await control('sessions', { user_id: me.user_id, count: 2 });
    const someoneElse = await control('session', {});

    assert.deepEqual(await action(me, 'sign_out_others'),
      { status: 200, body: { confirmed: true } });
    for (const other of others) {
      const refused = await refresh(other);
      assert.equal(refused.status, 403);
      assert.equal(refused.body.error_code, 'session_not_found');
      assert.equal((await action(other, 'me')).status, 401);
    }
    assert.equal((await action(me, 'sessions_page')).body.total, 1);
    assert.equal((await refresh(me)).status, 200);
    assert.equal((await refresh(someoneElse)).status, 200);
  });

  test('the control route lists the live sessions of one account, oldest first', async () => {
    const me = await control('session', {});
    const { sessions: others } = await control('sessions', { user_id: me.user_id, count: 2 });
    await control('session', {});
    const live = async () => (await (await fetch(`${base}/__control/sessions?user_id=${me.user_id}`)).json()).live;
    assert.deepEqual(await live(), [me.session_id, ...others.map((s) => s.session_id)]);
    await post('/auth/v1/logout?scope=local', undefined, { authorization: `Bearer ${others[0].access_token}` });
    assert.deepEqual(await live(), [me.session_id, others[1].session_id]);
  });

  test('a logout ends the sessions its scope names, of the bearer\'s account only', async () => {
    // scope -> [the bearer's session ended, the account's other sessions ended]
    const cases = [['local', true, false], ['others', false, true], ['global', true, true],
      [null, true, true]];
    for (const [scope, own, others] of cases) {
      const me = await control('session', {});
      const { sessions } = await control('sessions', { user_id: me.user_id, count: 2 });
      const someoneElse = await control('session', {});
      const query = scope === null ? '' : `?scope=${scope}`;
      const reply = await post(`/auth/v1/logout${query}`, undefined,
        { authorization: `Bearer ${me.access_token}` });
      assert.equal(reply.status, 204, `${scope}`);
      const ended = async (session) => (await refresh(session)).status === 403;
      assert.equal(await ended(me), own, `${scope}: the bearer's`);
      for (const other of sessions) assert.equal(await ended(other), others, `${scope}: another`);
      assert.equal(await ended(someoneElse), false, `${scope}: another account's`);
    }
  });
});

describe('bearer refusals', () => {
  test('the authentication routes answer 401 without a bearer and 403 "bad_jwt" for a bad one; the action route 401', async () => {
    const me = await control('session', { expires_in: 60 });
    const [header, claims, signature] = me.access_token.split('.');
    const forged = `${header}.${claims}.${Buffer.from('not the signature').toString('base64url')}`;
    // bearer -> [status, error_code] of the authentication routes
    const cases = [
      ['none', null, [401, 'no_authorization']],
      ['malformed', 'not-a-token', [403, 'bad_jwt']],
      ['wrongly signed', forged, [403, 'bad_jwt']],
      ['expired', `${header}.${claims}.${signature}`, [403, 'bad_jwt'], 61],
    ];
    const routes = [['GET', '/auth/v1/user'], ['POST', '/auth/v1/logout?scope=local'],
      ['POST', '/auth/v1/factors']];
    for (const [name, token, expected, advance] of cases) {
      if (advance) await control('clock', { advance });
      const headers = { apikey: kKey, 'content-type': 'application/json' };
      if (token) headers.authorization = `Bearer ${token}`;
      for (const [method, path] of routes) {
        const reply = await fetch(`${base}${path}`, { method, headers,
          body: method === 'GET' ? undefined : JSON.stringify({ factor_type: 'totp' }) });
        const body = await reply.json();
        assert.deepEqual([reply.status, body.error_code], expected, `${name}: ${path}`);
      }
      assert.deepEqual(await action({ access_token: token ?? '' }, 'me'),
        { status: 401, body: { error: 'invalid_session' } }, `${name}: the action route`);
    }
  });
});
