// The stand-in's TOTP factors as a client and an authenticator app meet them: codes are made
// here from the secret that enrolment returned, by an implementation of this test's own
// (checked against RFC 6238's published vector), on the stand-in's settable clock.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { once } from 'node:events';
import { after, before, beforeEach, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

const server = fileURLToPath(new URL('../server.mjs', import.meta.url));
const key = 'stand-in-publishable-key';
let child;
let base;

before(async () => {
  child = spawn(process.execPath, [server, '--http'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const [line] = await once(child.stdout, 'data');
  base = `http://127.0.0.1:${JSON.parse(line).port}`;
});

after(() => child.kill());

async function request(method, path, { body, token } = {}) {
  const headers = { apikey: key };
  if (token) headers.authorization = `Bearer ${token}`;
  if (body !== undefined) headers['content-type'] = 'application/json';
  const reply = await fetch(base + path, { method, headers,
    body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await reply.text();
  return { status: reply.status, body: text === '' ? null : JSON.parse(text) };
}

const control = (path, body) => request(body === undefined ? 'GET' : 'POST',
  `/__control/${path}`, { body });

function base32Bytes(text) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let bits = '';
  for (const c of text) {
    const index = alphabet.indexOf(c);
    assert.ok(index >= 0, `"${c}" is not Base32`);
    bits += index.toString(2).padStart(5, '0');
  }
  const bytes = [];
  for (let i = 0; i + 8 <= bits.length; i += 8) bytes.push(parseInt(bits.slice(i, i + 8), 2));
  return Buffer.from(bytes);
}

function authenticatorCode(secret, seconds, digits = 6) {
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(seconds / 30)));
  const mac = createHmac('sha1', secret).update(counter).digest();
  const at = mac[19] & 0xf;
  const value = ((mac[at] & 0x7f) << 24) | (mac[at + 1] << 16) | (mac[at + 2] << 8) | mac[at + 3];
  return String(value % 10 ** digits).padStart(digits, '0');
}

function claims(token) {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

const kNow = 1_900_000_000;

// A code the authenticator shows in none of the steps the stand-in allows at `seconds`.
function wrongCode(secret, seconds) {
  const allowed = [-30, 0, 30].map((skew) => authenticatorCode(secret, seconds + skew));
  let code = 0;
  while (allowed.includes(String(code).padStart(6, '0'))) code += 1;
  return String(code).padStart(6, '0');
}

describe('TOTP factors', () => {
  let session;

  beforeEach(async () => {
    await control('reset', {});
    await control('clock', { now: kNow });
    session = (await control('session', {})).body;
  });

  const enroll = async (name = 'Phone') => {
    const reply = await request('POST', '/auth/v1/factors',
      { token: session.access_token, body: { factor_type: 'totp', friendly_name: name } });
    assert.equal(reply.status, 200);
    return reply.body;
  };
  const challenge = async (id) => (await request('POST', `/auth/v1/factors/${id}/challenge`,
    { token: session.access_token, body: {} })).body;
  const verify = (id, challengeId, code) => request('POST', `/auth/v1/factors/${id}/verify`,
    { token: session.access_token, body: { challenge_id: challengeId, code } });
  // [status, error_code] of a verification of `code` against a new challenge.
  const attempt = async (id, code) => {
    const reply = await verify(id, (await challenge(id)).id, code);
    return [reply.status, reply.body.error_code];
  };

  it('makes codes as RFC 6238 does', () => {
    assert.equal(authenticatorCode(Buffer.from('12345678901234567890'), 59, 8), '94287082');
    assert.equal(authenticatorCode(Buffer.from('12345678901234567890'), 1111111109, 8),
      '07081804');
  });

  it('verifies the code an authenticator makes from the enrolled secret, at aal2 in the same session', async () => {
    const factor = await enroll();
    assert.equal(factor.type, 'totp');
    assert.match(factor.totp.uri, new RegExp(`secret=${factor.totp.secret}`));
    assert.match(factor.totp.qr_code, /^<svg /, 'SVG markup; the browser client makes the data address');
    const user = (await request('GET', '/auth/v1/user', { token: session.access_token })).body;
    assert.deepEqual(user.factors.map((f) => [f.id, f.status]), [[factor.id, 'unverified']]);

    const opened = await challenge(factor.id);
    assert.equal(opened.expires_at, kNow + 300);
    const code = authenticatorCode(base32Bytes(factor.totp.secret), kNow);
    const reply = await verify(factor.id, opened.id, code);
    assert.equal(reply.status, 200);
    const upgraded = claims(reply.body.access_token);
    assert.equal(upgraded.session_id, session.session_id);
    assert.equal(upgraded.sub, session.user_id);
    assert.equal(upgraded.aal, 'aal2');
    const listed = (await request('GET', '/auth/v1/user', { token: reply.body.access_token })).body;
    assert.equal(listed.factors[0].status, 'verified');
    // The challenge is used up.
    assert.equal((await verify(factor.id, opened.id, code)).body.error_code,
      'mfa_factor_not_found');
  });

  it('refuses codes of other steps, wrong codes and expired challenges', async () => {
    const factor = await enroll();
    const secret = base32Bytes(factor.totp.secret);
    const cases = [
      ['a step either side is allowed', kNow - 30, 200, undefined],
      ['two steps back is refused', kNow - 60, 422, 'mfa_verification_failed'],
      ['a code of other digits', null, 422, 'mfa_verification_failed'],
    ];
    for (const [name, at, status, errorCode] of cases) {
      const opened = await challenge(factor.id);
      const code = at === null ?
        String((Number(authenticatorCode(secret, kNow)) + 1) % 1e6).padStart(6, '0') :
        authenticatorCode(secret, at);
      const reply = await verify(factor.id, opened.id, code);
      assert.equal(reply.status, status, name);
      assert.equal(reply.body.error_code, errorCode, name);
    }
    const opened = await challenge(factor.id);
    await control('clock', { advance: 301 });
    const late = await verify(factor.id, opened.id, authenticatorCode(secret, kNow + 301));
    assert.deepEqual([late.status, late.body.error_code], [422, 'mfa_challenge_expired']);
  });

  it('refuses a name in use, a factor of another account and removal without aal2', async () => {
    const factor = await enroll('Phone');
    const again = await request('POST', '/auth/v1/factors',
      { token: session.access_token, body: { factor_type: 'totp', friendly_name: 'Phone' } });
    assert.deepEqual([again.status, again.body.error_code], [422, 'mfa_factor_name_conflict']);

    const other = (await control('session', {})).body;
    const foreign = await request('POST', `/auth/v1/factors/${factor.id}/challenge`,
      { token: other.access_token, body: {} });
    assert.deepEqual([foreign.status, foreign.body.error_code], [404, 'mfa_factor_not_found']);

    const opened = await challenge(factor.id);
    const verified = await verify(factor.id, opened.id,
      authenticatorCode(base32Bytes(factor.totp.secret), kNow));
    const aal1 = await request('DELETE', `/auth/v1/factors/${factor.id}`,
      { token: session.access_token });
    assert.deepEqual([aal1.status, aal1.body.error_code], [403, 'insufficient_aal']);
    const removed = await request('DELETE', `/auth/v1/factors/${factor.id}`,
      { token: verified.body.access_token });
    assert.equal(removed.status, 200);
    const user = (await request('GET', '/auth/v1/user', { token: session.access_token })).body;
    assert.deepEqual(user.factors, []);
  });

  it('enrols beside a verified factor only at aal2: a token kept from before a lost verification reply is refused', async () => {
    const phone = await enroll('Phone');
    const opened = await challenge(phone.id);
    await control('faults', { route: `/auth/v1/factors/${phone.id}/verify`, commit_then_drop: true });
    await assert.rejects(verify(phone.id, opened.id,
      authenticatorCode(base32Bytes(phone.totp.secret), kNow)));
    const user = (await request('GET', '/auth/v1/user', { token: session.access_token })).body;
    assert.equal(user.factors[0].status, 'verified', 'the verification was done');

    const kept = await request('POST', '/auth/v1/factors',
      { token: session.access_token, body: { factor_type: 'totp', friendly_name: 'Tablet' } });
    assert.deepEqual([kept.status, kept.body.error_code], [403, 'insufficient_aal']);
    const after = (await request('GET', '/auth/v1/user', { token: session.access_token })).body;
    assert.equal(after.factors.length, 1, 'nothing was enrolled');

    // The lost reply's refresh token is forgiven: its exchange gives the session's aal2 pair.
    const renewed = await request('POST', '/auth/v1/token?grant_type=refresh_token',
      { body: { refresh_token: session.refresh_token } });
    assert.equal(claims(renewed.body.access_token).aal, 'aal2');
    const enrolled = await request('POST', '/auth/v1/factors',
      { token: renewed.body.access_token, body: { factor_type: 'totp', friendly_name: 'Tablet' } });
    assert.equal(enrolled.status, 200);
  });

  it('reports the session fresh after a verification until fresh_seconds pass', async () => {
    const factor = await enroll();
    const opened = await challenge(factor.id);
    const { body: tokens } = await verify(factor.id, opened.id,
      authenticatorCode(base32Bytes(factor.totp.secret), kNow));
    const status = async () => (await request('POST', '/functions/v1/api',
      { token: tokens.access_token, body: { action: 'security_status', payload: {} } })).body;

    const fresh = await status();
    assert.equal(fresh.fresh, true);
    assert.equal(fresh.fresh_until, kNow + fresh.fresh_seconds);
    assert.deepEqual(fresh.factor_trust.trusted_factors, [{ factor_id: factor.id,
      trusted_at: '2030-03-17T17:46:40.000000Z', source: 'first_setup' }]);
    assert.equal(fresh.factor_trust.session_factor_trusted, true);

    await control('clock', { advance: fresh.fresh_seconds });
    assert.equal((await status()).fresh, false);

    await control('security', { fresh_seconds: 59, factor_trust: { bootstrap: 'eligible' } });
    const scripted = await status();
    assert.equal(scripted.fresh_seconds, 59);
    assert.equal(scripted.factor_trust.bootstrap, 'eligible');
    assert.equal(scripted.factor_trust.provider_enrolled, true);
  });

  it('refuses a code once accepted, and the codes of earlier steps, as it refuses a wrong code', async () => {
    const factor = await enroll();
    const codeAt = (seconds) => authenticatorCode(base32Bytes(factor.totp.secret), seconds);
    assert.deepEqual(await attempt(factor.id, codeAt(kNow)), [200, undefined]);
    const refused = [422, 'mfa_verification_failed'];
    assert.deepEqual(await attempt(factor.id, codeAt(kNow)), refused, 'the same code again');
    assert.deepEqual(await attempt(factor.id, codeAt(kNow - 30)), refused, 'the step before');
    await control('clock', { advance: 30 });
    assert.deepEqual(await attempt(factor.id, codeAt(kNow)), refused,
      'the accepted code, one step later');
    assert.deepEqual(await attempt(factor.id, codeAt(kNow + 30)), [200, undefined],
      'the next step\'s code');
  });

  it('answers 429 after five failed verifications of a factor until five minutes have passed', async () => {
    const phone = await enroll('Phone');
    const tablet = await enroll('Tablet');
    const secret = base32Bytes(phone.totp.secret);
    for (let i = 0; i < 5; i += 1) {
      assert.deepEqual(await attempt(phone.id, wrongCode(secret, kNow)),
        [422, 'mfa_verification_failed'], `wrong code ${i + 1}`);
    }
    const limited = [429, 'over_request_rate_limit'];
    assert.deepEqual(await attempt(phone.id, authenticatorCode(secret, kNow)), limited,
      'even the right code');
    const tabletCode = authenticatorCode(base32Bytes(tablet.totp.secret), kNow);
    assert.deepEqual(await attempt(tablet.id, tabletCode), [200, undefined], 'another factor');
    await control('clock', { advance: 299 });
    assert.deepEqual(await attempt(phone.id, authenticatorCode(secret, kNow + 299)), limited,
      'a second before the window has passed');
    await control('clock', { advance: 1 });
    assert.deepEqual(await attempt(phone.id, authenticatorCode(secret, kNow + 300)),
      [200, undefined], 'once the window has passed');
  });

  it('issues aal1 tokens on refresh once the last verified factor is removed', async () => {
    const phone = await enroll('Phone');
    const tablet = await enroll('Tablet');
    let tokens;
    for (const factor of [phone, tablet]) {
      const opened = await challenge(factor.id);
      tokens = (await verify(factor.id, opened.id,
        authenticatorCode(base32Bytes(factor.totp.secret), kNow))).body;
    }
    const refreshedAal = async () => {
      const reply = await request('POST', '/auth/v1/token?grant_type=refresh_token',
        { body: { refresh_token: tokens.refresh_token } });
      assert.equal(reply.status, 200);
      tokens = reply.body;
      return claims(tokens.access_token).aal;
    };
    const remove = async (factor) => assert.equal((await request('DELETE',
      `/auth/v1/factors/${factor.id}`, { token: tokens.access_token })).status, 200);
    await remove(phone);
    assert.equal(await refreshedAal(), 'aal2', 'a verified factor remains');
    await remove(tablet);
    assert.equal(await refreshedAal(), 'aal1', 'none remains');
  });

  it('gives the code of the moment through the control route, for native tests', async () => {
    const factor = await enroll();
    const { body } = await control(`factors/code?factor_id=${factor.id}`);
    assert.equal(body.code, authenticatorCode(base32Bytes(factor.totp.secret), kNow));
  });
});
