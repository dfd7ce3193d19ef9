// Money: checkouts and test credits for campaign budgets, receipts by idempotency key, refunds,
// earnings from recorded displays, withdrawals and payout set-up.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kNow = 1_900_000_000;

describe('money', () => {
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

  async function refused(account, action, payload) {
    const reply = await account.call(action, payload);
    assert.notEqual(reply.status, 200, `${action} was answered`);
    return reply.body.error;
  }

  async function newCampaign(account, fields = {}) {
    return (await ok(account, 'create_campaign', { headline: 'Fresh bread daily',
      offer_description: '', destination_url: 'https://bakery.example.com/', background: '#33251f',
      image_fit: 'contain', asset_id: null, idempotency_key: randomUUID(), ...fields })).id;
  }

  // An account with a campaign of its own to fund.
  async function advertiser() {
    const sam = await standIn.signIn({ expires_in: 10_000_000 });
    return { sam, campaign: await newCampaign(sam) };
  }

  const budget = (campaign, amount = 5_000_000, fields = {}) =>
    ({ idempotency_key: randomUUID(), amount_micros: amount, campaign_id: campaign, ...fields });

  test('a checkout answers its page once per request and is confirmed when marked paid', async () => {
    const { sam, campaign } = await advertiser();
    const request = budget(campaign);
    const { url } = await ok(sam, 'checkout', request);
    assert.match(url, /^https:\/\/checkout\.stripe\.com\/c\/pay\//);
    assert.deepEqual(await ok(sam, 'checkout', request), { url }, 'the same request answers again');
    assert.equal(await refused(sam, 'checkout', { ...request, amount_micros: 6_000_000 }),
      'idempotency_conflict');
    const status = { kind: 'checkout', idempotency_key: request.idempotency_key };
    assert.equal((await ok(sam, 'financial_request_status', status)).state, 'created');

    const paid = await standIn.control('checkout/paid', {});
    assert.equal(paid.state, 'paid');
    assert.deepEqual(await ok(sam, 'financial_request_status', status), {
      idempotency_key: request.idempotency_key, campaign_id: campaign, amount_micros: 5_000_000,
      state: 'paid' });
    const page = await ok(sam, 'funding_page', { limit: 25, cursor: null });
    assert.deepEqual(page.items.map((c) => [c.state, c.request_key, c.environment, c.provider]),
      [['paid', request.idempotency_key, 'test', 'stripe']]);
    assert.equal(page.next_cursor, null);
    assert.equal(await ok(sam, 'financial_request_status',
      { kind: 'checkout', idempotency_key: randomUUID() }), null);
  });

  test('an unpaid checkout expires after a day; Whop waits until it is offered', async () => {
    const { sam, campaign } = await advertiser();
    const request = budget(campaign);
    await ok(sam, 'checkout', request);
    await standIn.control('clock', { advance: 86_400 });
    // Its receipt still reads unpaid, so the client sends it again and learns of the expiry.
    const status = { kind: 'checkout', idempotency_key: request.idempotency_key };
    assert.equal((await ok(sam, 'financial_request_status', status)).state, 'created');
    assert.equal(await refused(sam, 'checkout', request), 'checkout_expired');
    const page = await ok(sam, 'funding_page', { limit: 25, cursor: null });
    assert.deepEqual(page.items.map((c) => c.state), ['expired']);
    assert.match((await ok(sam, 'checkout', budget(campaign))).url,
      /^https:\/\/checkout\.stripe\.com\//, 'a new checkout can be started');
    assert.equal(await refused(sam, 'checkout', budget(campaign, 5_000_000, { provider: 'whop' })),
      'live_mode_not_ready');
  });

  test('a test credit confirms at once, in test mode only', async () => {
    const { sam, campaign } = await advertiser();
    const request = budget(campaign, 7_500_000);
    await ok(sam, 'fund_test', request);
    await ok(sam, 'fund_test', request);
    assert.equal((await ok(sam, 'financial_request_status',
      { kind: 'fund_test', idempotency_key: request.idempotency_key })).amount_micros, 7_500_000);
    await standIn.control('account', { user_id: sam.userId, summary: { environment: 'live' } });
    assert.equal(await refused(sam, 'fund_test', budget(campaign)), 'invalid_request');
  });

  test('refunds: Stripe may refund part of a payment, Whop only all of it', async () => {
    const { sam, campaign } = await advertiser();
    await standIn.control('account', { user_id: sam.userId,
      summary: { payments: { whop: { enabled: true, checkout_available: true } } } });
    const orders = [];
    for (const provider of [undefined, 'whop']) {
      await ok(sam, 'checkout', budget(campaign, 5_000_000, provider ? { provider } : {}));
      orders.push((await standIn.control('checkout/paid', {})).id);
    }
    const [stripe, whop] = orders;
    const [payment] = await ok(sam, 'refund_options', { order_id: stripe });
    assert.deepEqual(payment, { payment_id: `pay_${stripe}`, amount_micros: 5_000_000,
      provider: 'stripe' });
    const refund = { idempotency_key: randomUUID(), order_id: stripe,
      payment_id: payment.payment_id, amount_micros: 10_000 };
    assert.equal(await ok(sam, 'refund_status', { id: refund.idempotency_key }), null);
    await ok(sam, 'refund_request', refund);
    assert.deepEqual(await ok(sam, 'refund_status', { id: refund.idempotency_key }),
      { order_id: stripe, amount_micros: 10_000 });
    assert.equal((await ok(sam, 'refund_options', { order_id: stripe }))[0].amount_micros, 4_990_000);

    const partial = { idempotency_key: randomUUID(), order_id: whop, payment_id: `pay_${whop}`,
      amount_micros: 1_000_000 };
    assert.equal(await refused(sam, 'refund_request', partial), 'Choose an available refund amount.');
    await ok(sam, 'refund_request', { ...partial, amount_micros: 5_000_000 });
    assert.deepEqual((await ok(sam, 'refunds')).map((r) => [r.amount_micros, r.provider, r.state]),
      [[5_000_000, 'whop', 'pending'], [10_000, 'stripe', 'pending']]);
  });

  test('budget requests fund only an open paid campaign of the account\'s own', async () => {
    const { sam, campaign: open } = await advertiser();
    const kim = await standIn.signIn({ expires_in: 10_000_000 });
    const kims = await newCampaign(kim);
    const archived = await newCampaign(sam, { headline: 'Archived bread' });
    const record = (id) => ok(sam, 'campaigns').then((list) => list.find((c) => c.id === id));
    await ok(sam, 'campaign_archive', { id: archived, revision: (await record(archived)).revision,
      archived: true });
    const stopped = await newCampaign(sam, { headline: 'Stopped bread' });
    await standIn.control('campaign/stop', { id: stopped });
    await standIn.control('promo', { promotion: { credit_micros: 6_000_000, name: 'Launch credit' } });
    const { claim } = await ok(sam, 'promo_claim');
    const promo = await newCampaign(sam, { headline: 'Promo bread', promo_claim_id: claim.id });
    const cases = [
      ['an unknown campaign', randomUUID(), 'campaign_not_found'],
      ['another account\'s campaign', kims, 'campaign_not_found'],
      ['an archived campaign', archived, 'campaign_archived'],
      ['a stopped campaign', stopped, 'campaign_stopped'],
      ['a launch-credit campaign', promo, 'promo_funding_unsupported'],
    ];
    for (const action of ['checkout', 'fund_test']) {
      for (const [name, id, refusal] of cases) {
        const request = budget(id);
        assert.equal(await refused(sam, action, request), refusal, `${action}: ${name}`);
        assert.equal(await ok(sam, 'financial_request_status',
          { kind: action, idempotency_key: request.idempotency_key }), null, `${action}: ${name}: no receipt`);
      }
    }
    const kimsRecord = (await ok(kim, 'campaigns')).find((c) => c.id === kims);
    assert.equal(kimsRecord.funded_micros, 0, 'nothing reached another account\'s campaign');
    await ok(sam, 'fund_test', budget(open));
    assert.equal((await record(open)).funded_micros, 5_000_000, 'an open campaign is funded');
  });

  test('the unused budget of a campaign stopped or archived since it was paid is refunded', async () => {
    const { sam } = await advertiser();
    const record = (id) => ok(sam, 'campaigns').then((list) => list.find((c) => c.id === id));
    const close = {
      archived: async (id) => ok(sam, 'campaign_archive', { id, revision: (await record(id)).revision,
        archived: true }),
      stopped: (id) => standIn.control('campaign/stop', { id }),
    };
    for (const [name, end] of Object.entries(close)) {
      const campaign = await newCampaign(sam, { headline: `${name} bread` });
      await ok(sam, 'checkout', budget(campaign));
      const { id: order } = await standIn.control('checkout/paid', {});
      await end(campaign);
      const refund = { idempotency_key: randomUUID(), order_id: order, payment_id: `pay_${order}`,
        amount_micros: 5_000_000 };
      await ok(sam, 'refund_request', refund);
      assert.deepEqual(await ok(sam, 'refund_status', { id: refund.idempotency_key }),
        { order_id: order, amount_micros: 5_000_000 }, name);
    }
  });

  test('refusals without an error code read as sentences', async () => {
    const { sam, campaign } = await advertiser();
    const paid = budget(campaign);
    await ok(sam, 'checkout', paid);
    const { id: order } = await standIn.control('checkout/paid', {});
    await ok(sam, 'checkout', budget(campaign));
    const { id: unpaid } = (await ok(sam, 'funding_page', { limit: 25 })).items
      .find((c) => c.state === 'created');
    const noRefund = 'No refundable payment is available. Pending displays and earlier refund ' +
      'requests are excluded.';
    const refund = (orderId) => ({ idempotency_key: randomUUID(), order_id: orderId,
      payment_id: `pay_${orderId}`, amount_micros: 10_000 });
    const cases = [
      ['a paid checkout sent again', {}, 'checkout', paid, 'campaign_changed'],
      ['an unknown order', {}, 'refund_options', { order_id: randomUUID() }, noRefund],
      ['an unpaid order', {}, 'refund_request', refund(unpaid), noRefund],
      ['an order paid in full', {}, 'refund_request', { ...refund(order), amount_micros: 5_010_000 },
        'Choose an available refund amount.'],
      ['Stripe payouts unavailable', { payouts_available: false }, 'payout_onboard',
        { country: 'DE' }, 'Payout setup is temporarily unavailable. Contact Support.'],
      ['Whop not enabled', {}, 'payout_onboard', { provider: 'whop' },
        'Whop payments and payouts are not available yet.'],
      ['Whop payouts unavailable', { whop: { enabled: true } }, 'payout_onboard',
        { provider: 'whop' }, 'Whop payout setup is not enabled for this environment yet.'],
    ];
    for (const [name, payments, action, payload, refusal] of cases) {
      await standIn.control('account', { user_id: sam.userId, summary: { payments: {
        payouts_available: true, whop: { enabled: false }, ...payments } } });
      assert.equal(await refused(sam, action, payload), refusal, name);
    }
  });

  test('a completed paid display earns, released after the holding period', async () => {
    const sam = await standIn.signIn({ expires_in: 10_000_000 });
    const { placement } = await ok(sam, 'reserve', {});
    await ok(sam, 'begin', { placement_id: placement.id });
    await ok(sam, 'heartbeat', { placement_id: placement.id, sequence: 3 });
    // The stand-in's own creative costs 2,000 micros (2 euros per 1,000); its recipient earns half.
    const [display] = (await ok(sam, 'history_page', { limit: 25, cursor: null })).items;
    assert.deepEqual([display.id, display.state, display.earning_micros, display.released_at],
      [placement.id, 'completed', 1_000, null]);
    assert.equal((await ok(sam, 'me')).pending_micros, 1_000);
    await standIn.control('clock', { advance: 604_800 });
    const me = await ok(sam, 'me');
    assert.deepEqual([me.pending_micros, me.available_micros], [0, 1_000]);
  });

  test('withdrawals: the hosted refusals, the receipt, and the balance they reserve', async () => {
    const sam = await standIn.signIn({ expires_in: 10_000_000 });
    await standIn.control('account', { user_id: sam.userId, summary: { available_micros: 30_000_000 } });
    const request = { idempotency_key: randomUUID(), amount_micros: 20_000_000 };
    await ok(sam, 'withdraw', request);
    await ok(sam, 'withdraw', request);
    const me = await ok(sam, 'me');
    assert.deepEqual([me.available_micros, me.withdrawal_micros], [10_000_000, 20_000_000]);
    assert.deepEqual(await ok(sam, 'financial_request_status',
      { kind: 'withdraw', idempotency_key: request.idempotency_key }),
    { idempotency_key: request.idempotency_key, campaign_id: null, amount_micros: 20_000_000,
      state: 'requested' });
    assert.equal((await ok(sam, 'withdrawals_page', { limit: 25 })).items[0].state, 'requested');
    const more = () => ({ idempotency_key: randomUUID(), amount_micros: 10_000_000 });
    assert.equal(await refused(sam, 'withdraw', { ...more(), amount_micros: 20_000_000 }),
      'insufficient_available_balance');
    await standIn.control('account', { user_id: sam.userId, summary: { environment: 'live' } });
    assert.equal(await refused(sam, 'withdraw', more()), 'payout_setup_required');
    await ok(sam, 'payout_onboard', { country: 'DE' });
    assert.equal(await refused(sam, 'payout_onboard', { country: 'FR' }), 'payout_country_locked');
  });

  test('Stripe payout set-up in the page\'s order: onboard, the Connect page, refresh', async () => {
    const sam = await standIn.signIn({ expires_in: 10_000_000 });
    await standIn.control('account', { user_id: sam.userId,
      summary: { environment: 'live', available_micros: 30_000_000 } });
    const payout = async () => {
      const me = await ok(sam, 'me');
      return [me.payout_setup?.country ?? null, me.payout_account];
    };
    const more = () => ({ idempotency_key: randomUUID(), amount_micros: 10_000_000 });
    const { url } = await ok(sam, 'payout_onboard', { country: 'DE' });
    assert.match(url, /^https:\/\/connect\.stripe\.com\/setup\/e\//);
    assert.deepEqual(await payout(), ['DE', null]);
    assert.equal(await refused(sam, 'withdraw', more()), 'payout_setup_required');
    // Before the Connect page is done a refresh finishes nothing (the page sends none then).
    await ok(sam, 'payout_refresh', {});
    assert.deepEqual(await payout(), ['DE', null], 'a refresh alone finishes nothing');
    // The person completes the Connect page and comes back; Stripe then checks the account.
    await standIn.control('payout/return', { user_id: sam.userId });
    assert.deepEqual(await payout(), ['DE', { ready: false, checking: true, country: 'DE' }]);
    assert.equal(await refused(sam, 'withdraw', more()), 'payout_setup_required');
    await ok(sam, 'payout_refresh', {});
    assert.deepEqual(await payout(), ['DE', { ready: true, checking: false, country: 'DE' }]);
    await ok(sam, 'withdraw', more());
    assert.equal((await ok(sam, 'withdrawals_page', { limit: 25 })).items[0].provider, 'stripe');
  });
});
