// The ledger of recorded displays: one table of displays (the stand-in's own creative, an
// advertiser's paid and launch-credit campaigns, two recipients, several devices, displays
// completed through the delivery actions and added by the control route, an offer opened, a
// refund), and the figures every reply derives from it: the campaign list, both report views,
// the campaign outcomes, the earnings and their history, and the account export.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kNow = 1_900_000_000;
const kDay = 86_400;
const kToday = new Date(kNow * 1000).toISOString().slice(0, 10);
const kPeriod = { from: new Date((kNow - 29 * kDay) * 1000).toISOString().slice(0, 10), to: kToday };
// The advertiser's price: 3,000 micros a display, of which the recipient of a paid one earns 1,500.
const kCpm = 3_000_000;
const kDevices = { desk: 'a1b2c3d4-0000-4000-8000-000000000001', laptop: 'a1b2c3d4-0000-4000-8000-000000000002',
  own: 'a1b2c3d4-0000-4000-8000-000000000003' };

describe('the display ledger', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(async () => {
    await standIn.control('reset');
    await standIn.control('clock', { now: kNow });
  });

  async function ok(account, action, payload = {}) {
    const reply = await account.call(action, payload);
    assert.equal(reply.status, 200, `${action}: ${JSON.stringify(reply.body)}`);
    return reply.body;
  }

  const creative = (headline) => ({ headline, offer_description: `About ${headline}`,
    destination_url: 'https://shop.example.com/', background: '#33251f', category_id: 'food',
    idempotency_key: randomUUID() });

  // An advertiser with a paid campaign funded by a paid checkout of 20,000 micros and a
  // launch-credit campaign of 6,000 micros, both approved; and a recipient with two devices.
  async function accounts() {
    const ada = await standIn.signIn({ expires_in: 10_000_000 });
    const rui = await standIn.signIn({ expires_in: 10_000_000 });
    await standIn.control('account', { user_id: ada.userId, summary: { settings: { cpm_micros: kCpm } } });
    await standIn.control('promo', { promotion: { credit_micros: 6_000, name: 'Launch credit' } });
    const paid = (await ok(ada, 'create_campaign', creative('Paid bread'))).id;
    await ok(ada, 'checkout', { idempotency_key: randomUUID(), amount_micros: 20_000, campaign_id: paid });
    const order = (await standIn.control('checkout/paid', {})).id;
    const { claim } = await ok(ada, 'promo_claim');
    const promo = (await ok(ada, 'create_campaign',
      { ...creative('Promo bread'), promo_claim_id: claim.id })).id;
    await standIn.control('campaign/review', { user_id: ada.userId, status: 'approved' });
    await ok(ada, 'register_device', { id: kDevices.own, label: 'My Mac', platform: 'macos' });
    await ok(rui, 'register_device', { id: kDevices.desk, label: 'Desk', platform: 'macos' });
    await ok(rui, 'register_device', { id: kDevices.laptop, label: 'Laptop', platform: 'macos' });
    return { ada, rui, campaigns: { paid, promo }, order };
  }

  // Only that campaign of the advertiser runs, so that "reserve" hands it out.
  async function runOnly(ada, id) {
    for (const campaign of await ok(ada, 'campaigns')) {
      const state = campaign.id === id ? 'running' : 'paused';
      if (campaign.state !== state) await ok(ada, 'campaign_state', { id: campaign.id, state });
    }
  }

  // A display completed through the delivery actions; gives its placement.
  async function delivered(account, device) {
    const { placement } = await ok(account, 'reserve', { device_id: device, mode: 'card', offer_flow_version: 1 });
    await ok(account, 'begin', { device_id: device, placement_id: placement.id });
    for (const sequence of [1, 2, 3]) {
      await ok(account, 'heartbeat', { device_id: device, placement_id: placement.id, sequence });
    }
    return placement.id;
  }

  test('every reply tells the same story of the same displays', async () => {
    const { ada, rui, campaigns, order } = await accounts();
    const rows = [
      // who, campaign (none: the stand-in's own creative), device, how, then the recorded kind,
      // the advertiser's cost and the recipient's earning; `opened`: its offer is opened after
      { who: 'rui', campaign: null, device: 'desk', via: 'delivery', kind: 'paid', cost: 2_000, earning: 1_000 },
      { who: 'rui', campaign: 'paid', device: 'desk', via: 'delivery', kind: 'paid', cost: 3_000, earning: 1_500,
        opened: true },
      { who: 'rui', campaign: 'paid', device: 'laptop', via: 'control', kind: 'paid', cost: 3_000, earning: 1_500 },
      { who: 'ada', campaign: 'paid', device: 'own', via: 'delivery', kind: 'paid', cost: 3_000, earning: 1_500 },
      { who: 'rui', campaign: 'promo', device: 'desk', via: 'control', kind: 'promo', cost: 3_000, earning: 0 },
      { who: 'rui', campaign: 'promo', device: 'laptop', via: 'delivery', kind: 'promo', cost: 3_000, earning: 0 },
      // the credit is used up: a free repeat
      { who: 'rui', campaign: 'promo', device: 'desk', via: 'delivery', kind: 'bonus', cost: 0, earning: 0 },
      // after the refund below, 1,000 micros remain: less than a display's price
      { who: 'rui', campaign: 'paid', device: 'desk', via: 'control', kind: 'bonus', cost: 0, earning: 0,
        refundFirst: true },
    ];
    const people = { ada, rui };
    const placements = [];
    for (const row of rows) {
      if (row.refundFirst) {
        await ok(ada, 'refund_request', { idempotency_key: randomUUID(), order_id: order,
          payment_id: `pay_${order}`, amount_micros: 10_000 });
      }
      const recipient = people[row.who];
      if (row.via === 'delivery') {
        if (row.campaign !== null) await runOnly(ada, campaigns[row.campaign]);
        placements.push(await delivered(recipient, kDevices[row.device]));
      } else {
        await standIn.control('displays', { displays: [{ recipient: recipient.userId,
          campaign_id: campaigns[row.campaign], device_id: kDevices[row.device], mode: 'menu' }] });
        placements.push(null);
      }
    }
    for (const [at, row] of rows.entries()) {
      if (row.opened) await ok(people[row.who], 'offer_open', { placement_id: placements[at] });
    }
    const sum = (list, field) => list.reduce((total, row) => total + row[field], 0);
    const clicks = (list) => list.filter((row) => row.opened).length;
    const ofCampaign = (name) => rows.filter((row) => row.campaign === name);

    // The campaign list: displays, spend and what remains of the budget.
    const list = await ok(ada, 'campaigns');
    const figures = (id) => {
      const c = list.find((campaign) => campaign.id === id);
      return { impressions: c.impressions, spent: c.spent_micros,
        remaining: c.funded_micros - c.spent_micros - c.reserved_micros - c.refunded_micros - c.chargeback_micros };
    };
    assert.deepEqual(figures(campaigns.paid), { impressions: 4, spent: sum(ofCampaign('paid'), 'cost'), remaining: 1_000 });
    assert.deepEqual(figures(campaigns.promo), { impressions: 3, spent: 6_000, remaining: 0 });

    // The advertiser's report and outcomes: the same displays and the same spend.
    const advertiser = await ok(ada, 'ad_report', { view: 'advertiser', ...kPeriod });
    const own = rows.filter((row) => row.campaign !== null);
    assert.deepEqual([advertiser.summary.completed, advertiser.summary.clicked, advertiser.summary.spend_micros],
      [own.length, clicks(own), sum(own, 'cost')]);
    const byCampaign = Object.fromEntries(advertiser.campaigns.map((c) => [c.campaign_id, [c.label, c.completed, c.spend_micros, c.earnings_micros]]));
    assert.deepEqual(byCampaign, {
      [campaigns.paid]: ['Paid bread', 4, 9_000, 4_500],
      [campaigns.promo]: ['Promo bread', 3, 6_000, 0],
    });
    assert.deepEqual(advertiser.categories.map((c) => [c.category_id, c.label, c.completed]), [['food', 'Food and drink', 7]]);
    const outcomes = await ok(ada, 'campaign_outcomes', kPeriod);
    assert.deepEqual(outcomes.delivery.map((d) => [d.delivery_kind, d.completed, d.cash_spend_micros, d.promo_used_micros]),
      [['paid', 3, 9_000, 0], ['promo', 2, 0, 6_000], ['bonus', 2, 0, 0]]);
    assert.equal(outcomes.summary.cash_spend_micros, 9_000);

    // Each recipient's report, by device with the registered labels, and its earnings.
    for (const [who, account] of Object.entries(people)) {
      const mine = rows.filter((row) => row.who === who);
      const report = await ok(account, 'ad_report', { view: 'recipient', ...kPeriod });
      assert.deepEqual([report.summary.completed, report.summary.clicked, report.summary.earnings_micros],
        [mine.length, clicks(mine), sum(mine, 'earning')], who);
      const devices = [...new Set(mine.map((row) => row.device))].map((device) => {
        const on = mine.filter((row) => row.device === device);
        return [kDevices[device], { desk: 'Desk', laptop: 'Laptop', own: 'My Mac' }[device], on.length, sum(on, 'earning')];
      });
      assert.deepEqual(report.devices.map((d) => [d.device_id, d.label, d.completed, d.earnings_micros]), devices, who);

      const history = (await ok(account, 'history_page', { limit: 25, cursor: null })).items;
      assert.deepEqual(history.map((d) => [d.state, d.delivery_kind, d.creative.delivery_kind, d.earning_micros]).reverse(),
        mine.map((row) => ['completed', row.kind, row.kind, row.earning]), who);
      const me = await ok(account, 'me');
      assert.deepEqual([me.pending_micros, me.available_micros], [sum(mine, 'earning'), 0], who);
    }
    const [delivered0] = (await ok(rui, 'history_page', { limit: 25, cursor: null })).items.slice(-1);
    assert.equal(delivered0.id, placements[0]);

    // The export: the advertiser's campaigns as the list shows them, the displays received.
    const exported = (await ok(ada, 'account_export', { collection: 'campaigns', cursor: null })).items;
    assert.deepEqual(exported.map((c) => [c.id, c.impressions, c.spent_micros]).sort(),
      list.map((c) => [c.id, c.impressions, c.spent_micros]).sort());
    const received = (await ok(rui, 'account_export', { collection: 'displays', cursor: null })).items;
    assert.deepEqual(received.map((d) => [d.delivery_kind, d.earnings_micros]),
      rows.filter((row) => row.who === 'rui').map((row) => [row.kind, row.earning]));
  });

  test('earnings are released after the recipient\'s holding period', async () => {
    const { ada, rui, campaigns } = await accounts();
    await runOnly(ada, campaigns.paid);
    await delivered(rui, kDevices.desk);
    await standIn.control('clock', { advance: 604_800 });
    const me = await ok(rui, 'me');
    assert.deepEqual([me.pending_micros, me.available_micros], [0, 1_500]);
    const [display] = (await ok(rui, 'history_page', { limit: 25, cursor: null })).items;
    assert.equal(display.released_at, new Date((kNow + 604_800) * 1000).toISOString());
  });

  test('the control route takes only what a display is', async () => {
    const sam = await standIn.signIn();
    for (const display of [{}, { recipient: sam.userId, days_ago: -1 },
      { recipient: sam.userId, spend_micros: 5 }, { recipient: sam.userId, delivery_kind: 'free' }]) {
      assert.equal((await standIn.refusal('displays', { displays: [display] })).status, 400, JSON.stringify(display));
    }
    assert.deepEqual((await ok(sam, 'history_page', { limit: 25, cursor: null })).items, []);
  });
});
