// The setup preferences, the saved discoveries and the community actions of the stand-in, and
// what the development seed gives the Overview.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kUuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('setup preferences and discoveries', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(() => standIn.control('reset'));

  test('a new account has an empty profile; updates merge and stay with the account', async () => {
    const sam = await standIn.signIn();
    const kim = await standIn.signIn();
    const fresh = { role: null, interest_category_ids: [], onboarding_completed_version: 0,
      onboarding_dismissed: false };
    assert.deepEqual((await sam.call('growth_profile')).body, fresh);
    await sam.call('growth_profile_update', { role: 'recipient' });
    const { status, body } = await sam.call('growth_profile_update',
      { interest_category_ids: ['food'], onboarding_completed_version: 1 });
    assert.equal(status, 200);
    assert.deepEqual(body, { ...fresh, role: 'recipient', interest_category_ids: ['food'],
      onboarding_completed_version: 1 });
    assert.deepEqual((await sam.call('growth_profile')).body, body);
    assert.deepEqual((await kim.call('growth_profile')).body, fresh);
  });

  test('an update the hosted service would refuse changes nothing', async () => {
    const sam = await standIn.signIn();
    const before_ = (await sam.call('growth_profile')).body;
    const many = Array.from({ length: 21 }, (_, index) => `c${index}`);
    for (const patch of [{ role: 'viewer' }, { interest_category_ids: many },
      { interest_category_ids: ['food', 'food'] }, { onboarding_completed_version: -1 },
      { onboarding_dismissed: 'yes' }]) {
      assert.deepEqual(await sam.call('growth_profile_update', patch),
        { status: 400, body: { error: 'invalid_request' } }, JSON.stringify(patch));
    }
    assert.deepEqual((await sam.call('growth_profile')).body, before_);
  });

  test('discoveries list the matching ones first', async () => {
    const sam = await standIn.signIn();
    assert.deepEqual((await sam.call('growth_discovery')).body, { items: [] });
    const item = (id, matches) => ({ placement_id: id, campaign_id: `c-${id}`, headline: id,
      category_label: 'Travel', matches_interest: matches });
    await standIn.control('growth', { user_id: sam.userId,
      discoveries: [item('a', false), item('b', true)] });
    const { items } = (await sam.call('growth_discovery')).body;
    assert.deepEqual(items.map((entry) => entry.placement_id), ['b', 'a']);
  });
});

describe('community', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(() => standIn.control('reset'));

  test('consent, a link and its acceptance by another account, once', async () => {
    const sam = await standIn.signIn();
    const kim = await standIn.signIn();
    const status = (await sam.call('growth_account_status')).body;
    assert.deepEqual(status, { measurement_consent: false, referral_accepted: false,
      rewards_enabled: false, referral_code: null, invited_accounts: 0, qualified_accounts: 0 });
    const consented = (await sam.call('growth_account_update',
      { measurement_consent: true, source: 'direct' })).body;
    assert.equal(consented.measurement_consent, true);
    assert.equal((await sam.call('growth_account_visit', { device_id: 'device-1' })).status, 200);
    assert.equal((await sam.call('growth_account_visit', {})).status, 400);

    const { referral_code: code } = (await sam.call('growth_referral_link')).body;
    assert.match(code, kUuid);
    assert.equal((await sam.call('growth_referral_link')).body.referral_code, code, 'one link');
    assert.deepEqual(await sam.call('growth_referral_accept', { code }),
      { status: 400, body: { error: 'referral_invalid' } }, 'not one\'s own');
    assert.equal((await kim.call('growth_referral_accept', { code: code.toUpperCase() }))
      .body.referral_accepted, true);
    assert.deepEqual(await kim.call('growth_referral_accept', { code }),
      { status: 409, body: { error: 'referral_already_accepted' } });
    assert.equal((await sam.call('growth_account_status')).body.invited_accounts, 1);
  });
});

describe('development seed for the Overview', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn('--seed');
  });
  after(() => standIn.stop());

  test('the seeded account finished the quick setup and has saved discoveries', async () => {
    const person = await standIn.googleSignIn();
    const profile = (await person.call('growth_profile')).body;
    assert.equal(profile.onboarding_completed_version, 1);
    assert.ok(profile.interest_category_ids.length > 0);
    const { items } = (await person.call('growth_discovery')).body;
    assert.ok(items.length >= 2);
    assert.equal(items[0].matches_interest, true);
  });
});
