// Factor trust as the workspace's set-up protocol meets it: begin, enrol, bind, verify, commit,
// each replayable by its request id; authorisations that expire on the settable clock; and the
// "mfa_required" gate of the sensitive actions.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { base32Decode, totpCode } from '../totp.mjs';
import { startStandIn } from './stand_in.mjs';

const kNow = 1_900_000_000;
let standIn;

before(async () => {
  standIn = await startStandIn();
});

after(() => standIn.stop());

beforeEach(async () => {
  await standIn.control('reset', {});
  await standIn.control('clock', { now: kNow });
});

const secrets = new Map(); // factor id -> Base32 secret, as the enrolment gave it

async function enroll(person, friendlyName) {
  const factor = (await person.auth('factors', { factor_type: 'totp', friendly_name: friendlyName })).body;
  secrets.set(factor.id, factor.totp.secret);
  return factor;
}

async function verifyCode(person, factorId) {
  const challenge = (await person.auth(`factors/${factorId}/challenge`, {})).body;
  const { now } = await standIn.control('clock', {});
  const code = totpCode(base32Decode(secrets.get(factorId)), now);
  const verified = await person.auth(`factors/${factorId}/verify`,
    { challenge_id: challenge.id, code });
  assert.equal(verified.status, 200);
}

// A first authenticator through the whole protocol; gives its factor id.
async function firstSetup(person) {
  const begun = await person.call('mfa_trust_begin', { request_id: randomUUID() });
  assert.equal(begun.body.mode, 'first_setup');
  const factor = await enroll(person, 'Phone');
  const bound = await person.call('mfa_trust_bind', { request_id: randomUUID(),
    authorization_id: begun.body.authorization_id, factor_id: factor.id });
  assert.equal(bound.body.bound, true);
  await verifyCode(person, factor.id);
  const held = (await person.call('security_status', {})).body;
  assert.deepEqual([held.factor_trust.trusted_factors, held.fresh], [[], false]);
  const committed = await person.call('mfa_trust_commit', { request_id: randomUUID(),
    authorization_id: begun.body.authorization_id });
  assert.deepEqual([committed.body.trusted, committed.body.source], [true, 'first_setup']);
  return factor.id;
}

describe('factor trust', () => {
  it('trusts a first authenticator on commit; the session is fresh until fresh_seconds pass', async () => {
    const person = await standIn.signIn();
    const before = (await person.call('security_status', {})).body;
    assert.deepEqual([before.enrolled, before.fresh, before.fresh_until, before.factor_trust.bootstrap],
      [false, false, null, 'eligible']);
    const factorId = await firstSetup(person);
    const status = (await person.call('security_status', {})).body;
    assert.deepEqual(status.factor_trust.trusted_factors.map((f) => [f.factor_id, f.source]),
      [[factorId, 'first_setup']]);
    assert.deepEqual([status.fresh, status.fresh_until, status.factor_trust.bootstrap],
      [true, kNow + status.fresh_seconds, 'consumed']);
    await standIn.control('clock', { advance: status.fresh_seconds });
    const stale = (await person.call('security_status', {})).body;
    assert.deepEqual([stale.fresh, stale.fresh_until], [false, null]);
  });

  it('answers a replayed request id with its first outcome, another payload with a conflict', async () => {
    const person = await standIn.signIn();
    const requestId = randomUUID();
    const first = await person.call('mfa_trust_begin', { request_id: requestId });
    assert.deepEqual(await person.call('mfa_trust_begin', { request_id: requestId }), first);
    const other = await person.call('mfa_trust_begin', { request_id: randomUUID() });
    assert.deepEqual([other.status, other.body.error], [409, 'trust_pending_exists']);
    const conflict = await person.call('mfa_trust_begin', { request_id: requestId, extra: 1 });
    assert.deepEqual([conflict.status, conflict.body.error], [409, 'idempotency_conflict']);
    const cancelId = randomUUID();
    const cancel = { request_id: cancelId, authorization_id: first.body.authorization_id };
    const cancelled = await person.call('mfa_trust_cancel', cancel);
    assert.equal(cancelled.body.cancelled, true);
    assert.deepEqual(await person.call('mfa_trust_cancel', cancel), cancelled);
  });

  it('expires an authorisation on the clock; its factor is never trusted', async () => {
    const person = await standIn.signIn();
    const begun = (await person.call('mfa_trust_begin', { request_id: randomUUID() })).body;
    const factor = await enroll(person);
    await person.call('mfa_trust_bind', { request_id: randomUUID(),
      authorization_id: begun.authorization_id, factor_id: factor.id });
    await standIn.control('clock', { advance: 600 });
    const status = (await person.call('mfa_trust_status', { request_id: randomUUID(),
      authorization_id: begun.authorization_id })).body;
    assert.equal(status.pending.state, 'expired');
    await verifyCode(person, factor.id);
    const commit = await person.call('mfa_trust_commit', { request_id: randomUUID(),
      authorization_id: begun.authorization_id });
    assert.deepEqual([commit.status, commit.body.error], [409, 'trust_authorization_expired']);
    assert.deepEqual((await person.call('security_status', {})).body.factor_trust.trusted_factors, []);
  });

  it('gates the sensitive actions behind a fresh step-up once a factor is trusted', async () => {
    const person = await standIn.signIn();
    const exportPage = { collection: 'profile', cursor: null };
    assert.equal((await person.call('account_export', exportPage)).status, 200);
    const factorId = await firstSetup(person);
    assert.equal((await person.call('account_export', exportPage)).status, 200);
    await standIn.control('clock', { advance: 900 });
    const cases = [
      ['account_export', exportPage, true],
      ['withdraw', { amount_micros: 1 }, true],
      ['support_create', { category: 'deletion' }, true],
      ['support_create', { category: 'billing' }, false],
      ['me', {}, false],
    ];
    for (const [action, payload, gated] of cases) {
      const reply = await person.call(action, payload);
      assert.equal(reply.status === 403 && reply.body.error === 'mfa_required', gated,
        `${action} ${JSON.stringify(payload)}`);
    }
    await verifyCode(person, factorId);
    assert.equal((await person.call('account_export', exportPage)).status, 200);
  });
});
