// The stand-in's reports, support requests and account export, as the workspace calls them.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

let standIn;
before(async () => {
  standIn = await startStandIn();
});
after(() => standIn.stop());
beforeEach(() => standIn.control('reset'));

const control = (route, body) => standIn.control(route, body);
const signIn = (options = {}) => standIn.signIn(options);
const action = (account, name, payload = {}) => account.call(name, payload);
const request = (key, fields = {}) => ({ idempotency_key: key, category: 'general', subject: 'Help', message: 'Please', ...fields });
const kThisMac = '3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13';
const today = () => new Date().toISOString().slice(0, 10);
const daysBefore = (n) => new Date(Date.now() - n * 86_400_000).toISOString().slice(0, 10);

describe('reports', () => {
  test('a display completed through the delivery actions counts for its recipient', async () => {
    const me = await signIn();
    const { body: { placement } } = await action(me, 'reserve', { device_id: kThisMac, mode: 'card', offer_flow_version: 1 });
    for (const sequence of [1, 2, 3, 3]) {
      await action(me, 'heartbeat', { device_id: kThisMac, placement_id: placement.id, sequence });
    }
    const { body } = await action(me, 'ad_report', { view: 'recipient', from: daysBefore(6), to: today() });
    assert.equal(body.summary.completed, 1);
    assert.deepEqual(body.modes.map((m) => [m.mode, m.completed]), [['card', 1]]);
    assert.deepEqual(body.daily.map((d) => [d.day, d.completed]), [[today(), 1]]);
    assert.equal(body.devices_lifetime[0].device_id, kThisMac);
  });

  test('the advertiser sees its campaigns, one of them on request, and the outcomes', async () => {
    const me = await signIn();
    const other = await signIn({ email: 'other@example.test' });
    await control('displays', { displays: [
      { recipient: other.userId, owner: me.userId, campaign_id: 'k1', campaign_label: 'Coffee', days_ago: 2 },
      { recipient: other.userId, owner: me.userId, campaign_id: 'k2', delivery_kind: 'promo' },
      { recipient: me.userId, owner: other.userId, campaign_id: 'k3', days_ago: 40 },
    ] });
    const period = { from: daysBefore(29), to: today() };
    const all = (await action(me, 'ad_report', { view: 'advertiser', ...period })).body;
    assert.equal(all.summary.completed, 2);
    assert.equal(all.summary.spend_micros, 4_000);
    const one = (await action(me, 'ad_report', { view: 'advertiser', ...period, campaign_id: 'k1' })).body;
    assert.deepEqual(one.campaigns, [{ campaign_id: 'k1', label: 'Coffee', completed: 1, spend_micros: 2_000, earnings_micros: 1_000 }]);
    const outcomes = (await action(me, 'campaign_outcomes', period)).body;
    assert.equal(outcomes.summary.unique_reach, 1);
    assert.equal(outcomes.summary.cost_per_paid_contact_micros, null);
    assert.deepEqual(outcomes.delivery.map((row) => [row.delivery_kind, row.cash_spend_micros, row.promo_used_micros]),
      [['paid', 2_000, 0], ['promo', 0, 2_000]]);
    const received = (await action(me, 'ad_report', { view: 'recipient', from: daysBefore(89), to: today() })).body;
    assert.equal(received.summary.completed, 1);
  });

  test('an inverted, unreadable or over-long period is refused', async () => {
    const me = await signIn();
    for (const [from, to] of [[today(), daysBefore(1)], ['2027-02-30', '2027-03-05'], [daysBefore(93), today()]]) {
      assert.deepEqual(await action(me, 'ad_report', { view: 'recipient', from, to }),
        { status: 400, body: { error: 'report_range_invalid' } });
    }
    assert.equal((await action(me, 'ad_report', { view: 'recipient', from: daysBefore(92), to: today() })).status, 200);
  });
});

describe('support', () => {

  test('a key answers its first reply again, and is refused for other content', async () => {
    const me = await signIn();
    const first = await action(me, 'support_create', request('k1'));
    assert.equal(first.status, 200);
    assert.deepEqual(await action(me, 'support_create', request('k1')), first);
    assert.deepEqual(await action(me, 'support_create', request('k1', { message: 'Other' })),
      { status: 409, body: { error: 'idempotency_conflict' } });
    assert.deepEqual(await action(me, 'support_create', request('k2', { subject: '   ' })),
      { status: 400, body: { error: 'invalid_request' } });
  });

  test('requests are listed newest first by cursor, with their answers', async () => {
    const me = await signIn();
    const ids = [];
    for (let i = 0; i < 3; i += 1) ids.push((await action(me, 'support_create', request(`k${i}`, { subject: `S${i}` }))).body.id);
    await control('support', { id: ids[0], response: 'Done.' });
    const first = (await action(me, 'support_page', { limit: 2, cursor: null })).body;
    assert.deepEqual(first.items.map((item) => item.subject), ['S2', 'S1']);
    const second = (await action(me, 'support_page', { limit: 2, cursor: first.next_cursor })).body;
    assert.deepEqual(second.items.map((item) => [item.subject, item.state, item.response]), [['S0', 'resolved', 'Done.']]);
    assert.equal(second.next_cursor, null);
  });

  test('a deletion request marks the account until it is cancelled', async () => {
    const me = await signIn();
    const deletion = request('d1', { category: 'deletion', subject: 'Account deletion request' });
    assert.equal((await action(me, 'support_create', deletion)).status, 200);
    assert.notEqual((await action(me, 'me')).body.closure_requested_at, null);
    assert.deepEqual(await action(me, 'support_create', { ...deletion, idempotency_key: 'd2' }),
      { status: 409, body: { error: 'support_deletion_pending' } });
    assert.equal((await action(me, 'support_cancel_deletion')).status, 200);
    assert.equal((await action(me, 'me')).body.closure_requested_at, null);
  });
});

describe('account export', () => {
  const pages = async (session, collection) => {
    const replies = [];
    let cursor = null;
    do {
      const { body } = await action(session, 'account_export', { collection, cursor });
      replies.push(body);
      cursor = body.next_cursor;
    } while (cursor !== null && replies.length < 10);
    return replies;
  };

  test('a collection comes in pages of 50 for the account, and can be made long', async () => {
    const me = await signIn();
    await action(me, 'support_create', request('k1'));
    await control('export', { collection: 'support', extra: 60 });
    const replies = await pages(me, 'support');
    assert.deepEqual(replies.map((reply) => reply.items.length), [50, 11]);
    assert.equal(replies[0].items[0].subject, 'Help');
    assert.ok(replies.every((reply) => reply.user_id === me.userId));
    assert.deepEqual((await pages(me, 'ledger')).map((reply) => [reply.items, reply.next_cursor]), [[[], null]]);
  });

  test('a collection can repeat its cursor or answer for another account', async () => {
    const me = await signIn();
    await control('export', { collection: 'ledger', extra: 120, repeat_cursor: true });
    const replies = await pages(me, 'ledger');
    assert.deepEqual(replies.slice(0, 2).map((reply) => reply.next_cursor), ['o:50', 'o:50']);
    await control('export', { collection: 'funding', other_account: true });
    assert.notEqual((await pages(me, 'funding'))[0].user_id, me.userId);
  });
});
