// The account summary of "me" and "account_access", the launch credit, and the development
// seed that a person signing in through scripts/run meets.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kNow = 1_900_000_000;
const kDay = 24 * 3600;

describe('account summary', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(() => standIn.control('reset'));

  test('"me" names the signed-in account with what the workspace shell reads', async () => {
    const sam = await standIn.signIn({ email: 'sam@example.test' });
    const { status, body } = await sam.call('me', {});
    assert.equal(status, 200);
    assert.equal(body.user_id, sam.userId);
    assert.equal(body.email, 'sam@example.test');
    assert.equal(body.environment, 'test');
    assert.equal(body.restricted, false);
    assert.equal(body.closure_requested_at, null);
    assert.ok(body.payments.countries.every((c) => /^[A-Z]{2}$/.test(c)));
    for (const field of ['available_micros', 'pending_micros', 'withdrawal_micros', 'paid_micros']) {
      assert.ok(Number.isSafeInteger(body[field]), field);
    }
    assert.deepEqual(await sam.call('account_access', {}), { status, body });
  });

  test('what a test sets stays with its account; objects merge one level down', async () => {
    const sam = await standIn.signIn();
    const kim = await standIn.signIn();
    await standIn.control('account', { user_id: sam.userId, summary: {
      environment: 'live', available_micros: 5_000_000,
      settings: { campaign_review_required: false },
      payout_account: { ready: true, checking: false, country: 'FR' } } });
    await standIn.control('account', { user_id: sam.userId, summary: { pending_micros: 7 } });

    const mine = (await sam.call('me', {})).body;
    const theirs = (await kim.call('me', {})).body;
    assert.equal(mine.environment, 'live');
    assert.equal(mine.available_micros, 5_000_000);
    assert.equal(mine.pending_micros, 7);
    assert.equal(mine.settings.campaign_review_required, false);
    assert.equal(mine.settings.withdrawal_min_micros, theirs.settings.withdrawal_min_micros);
    assert.deepEqual(mine.payout_account, { ready: true, checking: false, country: 'FR' });
    assert.equal(theirs.environment, 'test');
    assert.equal(theirs.settings.campaign_review_required, true);

  });

  test('a suspended account is refused "me" and restricted by "account_access"', async () => {
    const sam = await standIn.signIn();
    const kim = await standIn.signIn();
    await standIn.control('account', { user_id: sam.userId, suspended: true });
    assert.deepEqual(await sam.call('me', {}),
      { status: 403, body: { error: 'account_suspended' } });
    const access = await sam.call('account_access', {});
    assert.equal(access.status, 200);
    assert.equal(access.body.user_id, sam.userId);
    assert.equal(access.body.restricted, true);
    assert.equal((await kim.call('me', {})).status, 200);

    await standIn.control('account', { user_id: sam.userId, suspended: false });
    assert.equal((await sam.call('me', {})).body.restricted, false);
  });

  test('the account route refuses what the account itself decides', async () => {
    const cases = [
      { name: 'no user', body: { summary: {} } },
      { name: 'the user id', body: { user_id: 'u', summary: { user_id: 'v' } } },
      { name: 'the e-mail address', body: { user_id: 'u', summary: { email: 'x@y' } } },
      { name: 'the restriction', body: { user_id: 'u', summary: { restricted: true } } },
      { name: 'a suspension that is not a boolean', body: { user_id: 'u', suspended: 'yes' } },
      { name: 'a summary that is not an object', body: { user_id: 'u', summary: [] } },
    ];
    for (const c of cases) {
      assert.equal((await standIn.refusal('account', c.body)).status, 400, c.name);
    }
  });
});

describe('launch credit', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(async () => {
    await standIn.control('reset');
    await standIn.control('clock', { now: kNow });
  });

  test('each account claims the promotion once', async () => {
    const sam = await standIn.signIn();
    const kim = await standIn.signIn();
    const open = { can_claim: true, promotion: { credit_micros: 25_000_000 }, claim: null };
    assert.deepEqual(await sam.call('promo_status'), { status: 200, body: open });

    const claimed = await sam.call('promo_claim');
    assert.equal(claimed.status, 200);
    const { body } = await sam.call('promo_status');
    assert.equal(body.can_claim, false);
    assert.deepEqual(body.claim, { id: claimed.body.claim.id, state: 'claimed',
      expires_at: new Date((kNow + 30 * kDay) * 1000).toISOString(),
      promotion: { credit_micros: 25_000_000, name: 'Launch credit' } });
    assert.deepEqual(await sam.call('promo_claim'),
      { status: 409, body: { error: 'promo_already_claimed' } });
    assert.deepEqual((await kim.call('promo_status')).body, open);
  });

  test('without a promotion nothing can be claimed, and claims made keep theirs', async () => {
    const sam = await standIn.signIn();
    const kim = await standIn.signIn();
    await sam.call('promo_claim');
    await standIn.control('promo', { promotion: null });
    assert.deepEqual((await kim.call('promo_status')).body,
      { can_claim: false, promotion: null, claim: null });
    assert.deepEqual(await kim.call('promo_claim'),
      { status: 404, body: { error: 'promo_no_promotion' } });
    assert.equal((await sam.call('promo_status')).body.claim.promotion.credit_micros, 25_000_000);

    await standIn.control('promo', { promotion: { credit_micros: 10_000_000, name: 'Spring' } });
    assert.deepEqual((await kim.call('promo_status')).body.promotion,
      { credit_micros: 10_000_000 });
    for (const promotion of [undefined, {}, { credit_micros: 0, name: 'x' },
      { credit_micros: 1.5, name: 'x' }, { credit_micros: 1, name: '' }]) {
      assert.equal((await standIn.refusal('promo', { promotion })).status, 400,
        JSON.stringify(promotion));
    }
  });
});

describe('development seed', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn('--seed');
  });
  after(() => standIn.stop());

  test('a Google sign-in opens the seeded account, Terms accepted, credit to claim', async () => {
    const person = await standIn.googleSignIn();
    const again = await standIn.googleSignIn();
    assert.equal(again.userId, person.userId, 'every sign-in meets the same account');

    const me = (await person.call('me', {})).body;
    assert.equal(me.user_id, person.userId);
    assert.equal(me.environment, 'test');
    assert.ok(me.available_micros > 0 && me.pending_micros > 0);
    const policy = (await person.call('policy_status', {})).body;
    assert.equal(policy.enforced, true);
    assert.equal(policy.accepted, true);
    assert.ok(Date.parse(policy.accepted_at) < Date.now() - 7 * kDay * 1000);
    assert.equal((await person.call('reserve', {})).status, 200, 'delivery is not held back');
    assert.equal((await person.call('promo_status')).body.can_claim, true);
  });

  test('the seeded campaign, reports, earnings and export agree on the same displays', async () => {
    const person = await standIn.googleSignIn();
    const ok = async (action, payload = {}) => {
      const { status, body } = await person.call(action, payload);
      assert.equal(status, 200, `${action}: ${JSON.stringify(body)}`);
      return body;
    };
    const day = (daysAgo) => new Date(Date.now() - daysAgo * kDay * 1000).toISOString().slice(0, 10);
    const period = { from: day(29), to: day(0) };
    const sum = (list, field) => list.reduce((total, item) => total + item[field], 0);

    const [campaign] = (await ok('archived_campaigns_page', { limit: 25, cursor: null })).items;
    assert.ok(campaign.impressions > 0 && campaign.spent_micros > 0);
    const advertiser = await ok('ad_report', { view: 'advertiser', ...period });
    assert.deepEqual(advertiser.campaigns.map((c) => [c.campaign_id, c.completed, c.spend_micros]),
      [[campaign.id, campaign.impressions, campaign.spent_micros]]);
    const exported = (await ok('account_export', { collection: 'campaigns', cursor: null })).items;
    assert.deepEqual(exported.map((c) => [c.id, c.impressions]), [[campaign.id, campaign.impressions]]);

    const recipient = await ok('ad_report', { view: 'recipient', ...period });
    // The seeded displays' device carries the label registration sends.
    assert.deepEqual(recipient.devices.map((d) => d.label), ['My Mac']);
    const history = (await ok('history_page', { limit: 100, cursor: null })).items
      .filter((d) => d.state === 'completed');
    assert.deepEqual([history.length, sum(history, 'earning_micros')],
      [recipient.summary.completed, recipient.summary.earnings_micros]);
    const pending = history.filter((d) => d.released_at === null);
    assert.ok(pending.length > 0);
    assert.equal((await ok('me')).pending_micros, sum(pending, 'earning_micros'));
    assert.equal((await ok('offer_open', { placement_id: history[0].id })).headline, history[0].creative.headline);
  });

  test('a reset empties the store and the seed route fills it again', async () => {
    const seeded = await standIn.control('reset').then(() => standIn.control('seed'));
    assert.equal((await standIn.googleSignIn()).userId, seeded.user_id);
    await standIn.control('reset');
    const stranger = await standIn.googleSignIn();
    assert.notEqual(stranger.userId, seeded.user_id);
    assert.equal((await stranger.call('policy_status', {})).body.enforced, false);
  });
});
