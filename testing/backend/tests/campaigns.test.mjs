// Campaigns, their images and the reservation of a running campaign's creative.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { crc32, encodeRgbaPng } from '../png.mjs';
import { startStandIn } from './stand_in.mjs';

const kPng = encodeRgbaPng(4, 2, () => [10, 20, 30, 254]);

function withChunk(png, type, data) {
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length);
  chunk.write(type, 4, 'latin1');
  data.copy(chunk, 8);
  chunk.writeUInt32BE(crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
  return Buffer.concat([png.subarray(0, 33), chunk, png.subarray(33)]);
}

const creative = (fields = {}) => ({ headline: 'Fresh bread daily', offer_description: '',
  destination_url: 'https://bakery.example.com/', background: '#33251f', image_fit: 'contain',
  asset_id: null, category_id: 'food', ...fields });

describe('campaigns', () => {
  let standIn;
  let sam;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(async () => {
    await standIn.control('reset');
    sam = await standIn.signIn();
  });

  async function create(fields = {}, key = crypto.randomUUID()) {
    const { status, body } = await sam.call('create_campaign', { ...creative(fields), idempotency_key: key });
    assert.equal(status, 200, JSON.stringify(body));
    return body;
  }

  test('upload_asset keeps a PNG the desktop accepts and refuses what it would refuse', async () => {
    const stored = await sam.call('upload_asset', { png_base64: kPng.toString('base64') });
    assert.equal(stored.status, 200);
    assert.match(stored.body.id, /^[0-9a-f-]{36}$/);
    for (const bytes of [withChunk(kPng, 'sRGB', Buffer.from([0])),
      encodeRgbaPng(513, 1, () => [0, 0, 0, 255]), Buffer.from('not a png')]) {
      assert.deepEqual(await sam.call('upload_asset', { png_base64: bytes.toString('base64') }),
        { status: 400, body: { error: 'asset_invalid' } });
    }
    const kim = await standIn.signIn();
    assert.deepEqual(await kim.call('create_campaign', { ...creative({ asset_id: stored.body.id }),
      idempotency_key: crypto.randomUUID() }), { status: 404, body: { error: 'Image unavailable.' } },
    'another account\'s image');
  });

  test('create_campaign answers a repeat with its first result and another payload with a conflict', async () => {
    const key = crypto.randomUUID();
    const first = await create({}, key);
    assert.equal(first.funding_source, 'checkout');
    assert.deepEqual(await create({}, key), first);
    assert.deepEqual(await sam.call('create_campaign', { ...creative({ headline: 'Other' }), idempotency_key: key }),
      { status: 409, body: { error: 'idempotency_conflict' } });
    const { body: list } = await sam.call('campaigns', {});
    assert.equal(list.length, 1);
    assert.equal(list[0].review_status, 'pending');
  });

  test('a promo campaign spends the launch credit once', async () => {
    await sam.call('promo_claim', {});
    const { body: status } = await sam.call('promo_status', {});
    const made = await create({ promo_claim_id: status.claim.id });
    assert.deepEqual([made.funding_source, made.promo_claim_id], ['promo', status.claim.id]);
    const again = await sam.call('create_campaign', { ...creative({ promo_claim_id: status.claim.id }),
      idempotency_key: crypto.randomUUID() });
    assert.deepEqual(again, { status: 409, body: { error: 'promo_claim_used' } });
  });

  test('edits check the revision and need a pause; archiving waits for reserved displays', async () => {
    const { id } = await create();
    const edit = (fields) => sam.call('edit_campaign', { ...creative({ headline: 'New' }), id,
      idempotency_key: crypto.randomUUID(), ...fields });
    assert.deepEqual(await edit({ revision: 7 }), { status: 409, body: { error: 'campaign_changed' } });
    assert.equal((await edit({ revision: 1 })).status, 200);
    await standIn.control('campaign/accounting', { id, reserved_micros: 1 });
    assert.deepEqual(await sam.call('campaign_archive', { id, revision: 2, archived: true }),
      { status: 409, body: { error: 'campaign_archive_wait_for_displays' } });
    await standIn.control('campaign/accounting', { id, reserved_micros: 0 });
    assert.equal((await sam.call('campaign_archive', { id, revision: 2, archived: true })).status, 200);
  });

  test('archived campaigns come in cursor pages', async () => {
    for (let i = 0; i < 27; i += 1) {
      const { id } = await create({ headline: `Campaign ${i}` });
      await sam.call('campaign_archive', { id, revision: 1, archived: true });
    }
    const first = (await sam.call('archived_campaigns_page', { limit: 25, cursor: null })).body;
    assert.equal(first.items.length, 25);
    const second = (await sam.call('archived_campaigns_page', { limit: 25, cursor: first.next_cursor })).body;
    assert.deepEqual([second.items.length, second.next_cursor], [2, null]);
    assert.deepEqual((await sam.call('campaigns', {})).body, []);
  });

  test('an approved, started campaign is the creative the delivery engine reserves', async () => {
    const { id: asset } = (await sam.call('upload_asset', { png_base64: kPng.toString('base64') })).body;
    await sam.call('promo_claim', {});
    const { body: status } = await sam.call('promo_status', {});
    const { id } = await create({ asset_id: asset, promo_claim_id: status.claim.id, image_fit: 'cover' });
    assert.deepEqual(await sam.call('campaign_state', { id, state: 'running' }),
      { status: 409, body: { error: 'campaign_review_required' } });
    await standIn.control('campaign/review', { user_id: sam.userId, status: 'approved' });
    assert.equal((await sam.call('campaign_state', { id, state: 'running' })).status, 200);
    const { body } = await sam.call('reserve', {});
    assert.equal(body.placement.creative.id, id);
    assert.equal(body.placement.creative.image_fit, 'cover');
    const image = await fetch(body.placement.creative.image_url);
    assert.deepEqual(Buffer.from(await image.arrayBuffer()), kPng);
  });

  test('an approved campaign has its offer; an approved edit makes a new version of it', async () => {
    const { id } = await create({ offer_description: 'Loaves at seven.' });
    const kim = await standIn.signIn();
    const revision = async () => (await sam.call('campaigns', {})).body[0].revision;
    const edit = async (headline) => assert.equal((await sam.call('edit_campaign', { ...creative({ headline }), id,
      revision: await revision(), idempotency_key: crypto.randomUUID() })).status, 200);
    const offer = async (placementId) => {
      const { status, body } = await kim.call('offer_open', { placement_id: placementId });
      assert.equal(status, 200, JSON.stringify(body));
      return [body.campaign_id, body.offer_version, body.headline, body.description, body.partnership];
    };
    await standIn.control('campaign/review', { id, status: 'approved' });
    await sam.call('fund_test', { idempotency_key: crypto.randomUUID(), amount_micros: 1_000_000, campaign_id: id });
    assert.equal((await sam.call('campaign_state', { id, state: 'running' })).status, 200);
    const { body: { placement } } = await kim.call('reserve', {});
    assert.equal(placement.creative.id, id);
    assert.deepEqual(await offer(placement.id), [id, 1, 'Fresh bread daily', 'Loaves at seven.', false]);

    await sam.call('campaign_state', { id, state: 'paused' });
    await edit('Rye on Saturdays');
    assert.deepEqual(await offer(placement.id), [id, 1, 'Fresh bread daily', 'Loaves at seven.', false],
      'the reviewed offer stands while the edit awaits review');
    await standIn.control('campaign/review', { id, status: 'approved' });
    assert.deepEqual(await offer(placement.id), [id, 2, 'Rye on Saturdays', '', false]);
    assert.deepEqual(await kim.call('offer_save', { placement_id: placement.id, campaign_id: id, offer_version: 1 }),
      { status: 409, body: { error: 'offer_changed' } });
  });

  test('a paid continuation is made once per promo campaign', async () => {
    await sam.call('promo_claim', {});
    const { body: status } = await sam.call('promo_status', {});
    const { id } = await create({ promo_claim_id: status.claim.id });
    const key = crypto.randomUUID();
    const first = await sam.call('campaign_continue_paid', { id, revision: 1, idempotency_key: key });
    assert.equal(first.body.created, true);
    assert.equal(first.body.campaign.continued_from_campaign_id, id);
    const other = await sam.call('campaign_continue_paid', { id, revision: 1, idempotency_key: crypto.randomUUID() });
    assert.deepEqual([other.body.created, other.body.campaign.id], [false, first.body.campaign.id]);
  });
});
