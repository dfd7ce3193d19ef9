// Offers, saved offers, the contact inbox and ad reports: the state the actions keep per
// account, their refusals, and the development seed's Offers tab.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kNow = 1_900_000_000;

describe('offers and contacts', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(async () => {
    await standIn.control('reset');
    await standIn.control('clock', { now: kNow });
  });

  async function ok(account, action, payload) {
    const reply = await account.call(action, payload);
    assert.equal(reply.status, 200, `${action}: ${JSON.stringify(reply.body)}`);
    return reply.body;
  }

  // The offer of a placement with the keys its actions send back.
  async function opened(account, placementId, kind = 'information') {
    const offer = await ok(account, 'offer_open', { placement_id: placementId });
    return { offer, keys: { placement_id: placementId, campaign_id: offer.campaign_id,
      offer_version: offer.offer_version, kind } };
  }

  test('a reserved placement opens its creative\'s offer; saving lists it until removed',
    async () => {
      const sam = await standIn.signIn();
      const { placement } = await ok(sam, 'reserve', {});
      const { offer, keys } = await opened(sam, placement.id);
      assert.equal(offer.headline, placement.creative.headline);
      assert.equal(offer.valid_until, new Date((kNow + 60) * 1000).toISOString());
      assert.equal(offer.saved, false);

      await ok(sam, 'offer_save', keys);
      assert.equal((await opened(sam, placement.id)).offer.saved, true);
      assert.deepEqual(await ok(sam, 'offers_page', { offset: 0 }), { items: [
        { campaign_id: offer.campaign_id, placement_id: placement.id, headline: offer.headline },
      ], next_offset: null });
      const kim = await standIn.signIn();
      assert.deepEqual((await ok(kim, 'offers_page', { offset: 0 })).items, [],
        'saved offers are the account\'s own');

      await ok(sam, 'offer_unsave', { campaign_id: offer.campaign_id });
      assert.deepEqual((await ok(sam, 'offers_page', { offset: 0 })).items, []);
    });

  test('refusals of an offer that is gone, changed or named wrongly', async () => {
    const sam = await standIn.signIn();
    const { placement_id: placement } = await standIn.control('offer', { headline: 'Mugs' });
    const { keys } = await opened(sam, placement);
    const cases = [
      ['offer_open', { placement_id: 'unknown' }, 404, 'offer_unavailable'],
      ['offer_save', { ...keys, offer_version: keys.offer_version + 1 }, 409, 'offer_changed'],
      ['offer_save', { ...keys, campaign_id: 'other' }, 409, 'offer_changed'],
      ['contact_create', { ...keys, kind: 'gossip' }, 400, 'invalid_request'],
      ['offers_page', { offset: -1 }, 400, 'invalid_request'],
      ['contacts_page', {}, 400, 'invalid_request'],
    ];
    for (const [action, payload, status, error] of cases) {
      assert.deepEqual(await sam.call(action, payload), { status, body: { error } },
        `${action} ${JSON.stringify(payload)}`);
    }
  });

  test('pages of ten, newest first, with the next offset until the end', async () => {
    const sam = await standIn.signIn();
    for (let n = 1; n <= 12; n += 1) {
      const { placement_id: placement } = await standIn.control('offer', { headline: `Offer ${n}` });
      await ok(sam, 'offer_save', (await opened(sam, placement)).keys);
    }
    const first = await ok(sam, 'offers_page', { offset: 0 });
    assert.equal(first.items.length, 10);
    assert.equal(first.items[0].headline, 'Offer 12');
    assert.equal(first.next_offset, 10);
    const second = await ok(sam, 'offers_page', { offset: 10 });
    assert.deepEqual(second.items.map((i) => i.headline), ['Offer 2', 'Offer 1']);
    assert.equal(second.next_offset, null);
  });

  test('a request, its reply, its closing and blocking, seen from both sides', async () => {
    const advertiser = await standIn.signIn();
    const person = await standIn.signIn();
    const { placement_id: placement } = await standIn.control('offer',
      { owner: advertiser.userId, headline: 'Mugs' });
    const { keys } = await opened(person, placement, 'pricing');
    assert.deepEqual(await advertiser.call('contact_create', keys),
      { status: 409, body: { error: 'contact_unavailable' } }, 'not about one\'s own campaign');
    const { id, state } = await ok(person, 'contact_create', keys);
    assert.equal(state, 'open');
    assert.equal((await ok(person, 'contact_create', keys)).id, id, 'one conversation per offer');

    const inbox = async (account) => (await ok(account, 'contacts_page', { offset: 0 })).items;
    const [asked] = await inbox(advertiser);
    assert.deepEqual(asked, { id, headline: 'Mugs', role: 'advertiser',
      created_at: new Date(kNow * 1000).toISOString(), request_kind: 'pricing',
      reply_kind: null, state: 'open', available: true });
    assert.equal((await inbox(person))[0].role, 'recipient');

    assert.deepEqual(await person.call('contact_reply', { id, kind: 'available' }),
      { status: 404, body: { error: 'contact_not_found' } }, 'only the advertiser replies');
    assert.deepEqual(await advertiser.call('contact_close', { id }),
      { status: 404, body: { error: 'contact_not_found' } }, 'only the person closes');
    await ok(advertiser, 'contact_reply', { id, kind: 'available' });
    assert.equal((await inbox(person))[0].reply_kind, 'available');

    await ok(person, 'contact_close', { id });
    assert.equal((await inbox(advertiser))[0].state, 'closed');
    assert.equal((await ok(person, 'contact_create', keys)).state, 'closed');
    assert.deepEqual(await advertiser.call('contact_reply', { id, kind: 'received' }),
      { status: 409, body: { error: 'contact_unavailable' } });

    await ok(person, 'contact_block', { id });
    assert.equal((await inbox(person))[0].state, 'blocked');
    assert.deepEqual(await person.call('contact_create', keys),
      { status: 409, body: { error: 'contact_unavailable' } });
  });

  test('an ad report: its key answers a repeat, refuses other content, hides the campaign',
    async () => {
      const sam = await standIn.signIn();
      const { placement_id: placement } = await standIn.control('offer', { headline: 'Mugs' });
      const report = { idempotency_key: 'key-1', category: 'ad_report',
        subject: 'Something else', message: 'Odd.', placement_id: placement };
      const first = await ok(sam, 'support_create', report);
      assert.deepEqual(await ok(sam, 'support_create', report), first);
      assert.deepEqual(await sam.call('support_create', { ...report, subject: 'Unsafe destination' }),
        { status: 409, body: { error: 'idempotency_conflict' } });
      assert.deepEqual(await sam.call('offer_open', { placement_id: placement }),
        { status: 404, body: { error: 'offer_unavailable' } });
      const kim = await standIn.signIn();
      await ok(kim, 'offer_open', { placement_id: placement });
    });

  test('the development seed fills both lists of the Offers tab', async () => {
    const { user_id: userId } = await standIn.control('seed');
    const sam = await standIn.signIn({ user_id: userId });
    const saved = (await ok(sam, 'offers_page', { offset: 0 })).items;
    assert.equal(saved.length, 2);
    for (const item of saved) await opened(sam, item.placement_id);
    const roles = (await ok(sam, 'contacts_page', { offset: 0 })).items.map((c) => c.role);
    assert.deepEqual(roles.sort(), ['advertiser', 'recipient']);
  });
});
