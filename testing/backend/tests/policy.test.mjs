// The Terms: status records in exactly the shapes the workspace accepts, acceptance per account
// and per version, and the refusal of held-back actions until the current version is accepted.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kNow = 1_900_000_000;

// The workspace's reading of a status record: the name of the first rule it breaks, or "".
function unreadable(record) {
  const time = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,6})?(Z|[+-]\d{2}:\d{2})$/;
  const doc = (d) => typeof d?.title === 'string' && [...d.title].length >= 1 &&
    [...d.title].length <= 200 && typeof d.body === 'string' && d.body !== '' &&
    /^[0-9a-f]{64}$/.test(d.sha256) &&
    d.sha256 === createHash('sha256').update(d.body).digest('hex');
  const set = (c) => typeof c?.version === 'string' &&
    /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/.test(c.version) && doc(c.terms) && doc(c.privacy) &&
    [c.version, c.terms.title, c.terms.body, c.privacy.title, c.privacy.body]
      .reduce((n, t) => n + Buffer.byteLength(t), 0) <= 65_536;
  const keys = Object.keys(record).sort().join();
  if (keys !== 'accepted,accepted_at,current,enforced') return `keys ${keys}`;
  if (record.enforced === false) {
    return record.current === null && record.accepted === false && record.accepted_at === null
      ? '' : 'not enforced with more than nothing';
  }
  if (record.enforced !== true || !set(record.current)) return 'document set';
  if (record.accepted === false) return record.accepted_at === null ? '' : 'accepted_at';
  const readable = record.accepted === true && typeof record.accepted_at === 'string' &&
    time.test(record.accepted_at) && !Number.isNaN(Date.parse(record.accepted_at));
  return readable ? '' : 'accepted_at';
}

describe('terms and privacy', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(async () => {
    await standIn.control('reset');
    await standIn.control('clock', { now: kNow });
  });

  async function status(account) {
    const reply = await account.call('policy_status', {});
    assert.equal(reply.status, 200);
    assert.equal(unreadable(reply.body), '', JSON.stringify(reply.body));
    return reply.body;
  }

  test('the status follows publication and each account\'s own acceptance', async () => {
    const sam = await standIn.signIn();
    const kim = await standIn.signIn();
    assert.deepEqual(await status(sam),
      { enforced: false, accepted: false, current: null, accepted_at: null });

    await standIn.control('policy', { version: '2026-11-01' });
    const published = await status(sam);
    assert.equal(published.current.version, '2026-11-01');
    assert.equal(published.accepted, false);

    await standIn.control('clock', { advance: 90 });
    const accepted = await sam.call('policy_accept', { version: '2026-11-01' });
    assert.equal(accepted.status, 200);
    assert.equal(unreadable(accepted.body), '');
    assert.equal(accepted.body.accepted_at, new Date((kNow + 90) * 1000).toISOString());
    assert.deepEqual(await status(sam), accepted.body);
    assert.equal((await status(kim)).accepted, false, 'another account has not accepted');

    // Accepting the same version again keeps the first time.
    await standIn.control('clock', { advance: 90 });
    const again = await sam.call('policy_accept', { version: '2026-11-01' });
    assert.equal(again.body.accepted_at, accepted.body.accepted_at);

    await standIn.control('policy', { version: '2026-12-01',
      terms: { title: 'Nutzungsbedingungen', body: 'Erste Zeile.\nZweite Zeile: ä ö ü.' } });
    const renewed = await status(sam);
    assert.equal(renewed.accepted, false, 'a new version needs a new acceptance');
    assert.equal(renewed.current.terms.title, 'Nutzungsbedingungen');
    assert.equal(renewed.current.privacy.title, 'Privacy Policy');

    await standIn.control('policy', { enforced: false });
    assert.equal((await status(sam)).enforced, false);
  });

  test('an agreement to another version, or without one, is refused and not recorded',
    async () => {
      const sam = await standIn.signIn();
      await standIn.control('policy', { version: 'v2' });
      const cases = [
        { payload: { version: 'v1' }, status: 409, error: 'policy_version_mismatch' },
        { payload: { version: 'V2' }, status: 409, error: 'policy_version_mismatch' },
        { payload: {}, status: 400, error: 'invalid_request' },
        { payload: null, status: 400, error: 'invalid_request' },
      ];
      for (const c of cases) {
        const reply = await sam.call('policy_accept', c.payload);
        assert.deepEqual(reply, { status: c.status, body: { error: c.error } },
          JSON.stringify(c.payload));
      }
      assert.equal((await status(sam)).accepted, false);
    });

  test('held-back actions are refused until the current version is accepted', async () => {
    const sam = await standIn.signIn();
    const checkout = { action: 'checkout', body: { url: 'https://pay.example.test/c' } };
    await standIn.control('actions', checkout);
    const refused = { status: 403, body: { error: 'policy_required' } };

    assert.equal((await sam.call('checkout', {})).status, 200, 'nothing published yet');
    await standIn.control('policy', { version: 'v1' });
    assert.deepEqual(await sam.call('checkout', {}), refused, 'even with a reply set');
    assert.deepEqual(await sam.call('reserve', {}), refused);
    assert.equal((await sam.call('me', {})).status, 200, 'the account summary is not held');

    await standIn.control('actions/queue', { action: 'checkout', status: 500 });
    assert.deepEqual(await sam.call('checkout', {}), refused);
    assert.equal((await sam.call('checkout', {})).status, 403, 'the queued reply is kept');
    await sam.call('policy_accept', { version: 'v1' });
    assert.equal((await sam.call('checkout', {})).status, 500, 'now the queued reply');
    assert.deepEqual((await sam.call('checkout', {})).body, checkout.body);

    await standIn.control('policy', { version: 'v2', actions: ['promo_claim'] });
    assert.deepEqual(await sam.call('promo_claim', {}), refused);
    assert.equal((await sam.call('checkout', {})).status, 200, 'no longer held back');
    await standIn.control('policy', { enforced: false });
    assert.equal((await sam.call('promo_claim', {})).status, 200);
  });

  test('only document sets the workspace can read are published', async () => {
    const filler = (bytes) => 'x'.repeat(bytes);
    // The version, both titles and both bodies: 6 + 16 + 14 bytes besides the bodies.
    const exactly = { version: 'v1.2-a', terms: { title: 'Terms of Service', body: filler(32_750) },
      privacy: { title: 'Privacy Policy', body: filler(65_536 - 36 - 32_750) } };
    const accepted = [
      { name: '64-character version', body: { version: `v${'1'.repeat(63)}` } },
      { name: '200-character title', body: { version: 'v1', terms: { title: 't'.repeat(200) } } },
      { name: 'exactly 65,536 bytes', body: exactly },
    ];
    for (const c of accepted) {
      await standIn.control('reset');
      const published = await standIn.control('policy', c.body);
      assert.equal(published.enforced, true, c.name);
      const sam = await standIn.signIn();
      await status(sam);
    }
    const refused = [
      { name: '65-character version', body: { version: `v${'1'.repeat(64)}` } },
      { name: 'version from a dot', body: { version: '.v1' } },
      { name: 'version with a space', body: { version: 'v 1' } },
      { name: '201-character title', body: { version: 'v1', terms: { title: 't'.repeat(201) } } },
      { name: 'empty title', body: { version: 'v1', privacy: { title: '' } } },
      { name: 'empty body', body: { version: 'v1', privacy: { body: '' } } },
      { name: 'one byte over', body: { ...exactly, terms: { ...exactly.terms,
        body: `${exactly.terms.body}x` } } },
      { name: 'two-byte letters over', body: { ...exactly, terms: { ...exactly.terms,
        body: `${exactly.terms.body.slice(1)}é` } } },
      { name: 'texts without a version', body: { terms: { title: 'Terms' } } },
      { name: 'enforced before anything is published', body: { enforced: true } },
      { name: 'the policy actions held back', body: { version: 'v1', actions: ['policy_accept'] } },
      { name: 'actions not a list', body: { version: 'v1', actions: 'checkout' } },
    ];
    for (const c of refused) {
      await standIn.control('reset');
      assert.equal((await standIn.refusal('policy', c.body)).status, 400, c.name);
      const sam = await standIn.signIn();
      assert.equal((await status(sam)).enforced, false, `${c.name}: nothing changed`);
    }
  });

  test('a reset forgets the published version and every acceptance', async () => {
    await standIn.control('policy', { version: 'v1' });
    const sam = await standIn.signIn();
    await sam.call('policy_accept', { version: 'v1' });
    await standIn.control('reset');
    const again = await standIn.signIn({ user_id: sam.userId });
    assert.equal((await status(again)).enforced, false);
    await standIn.control('policy', { version: 'v1' });
    assert.equal((await status(again)).accepted, false);
  });
});
