// Money requests refused for what another session of the account did meanwhile, as a person
// meets them: a withdrawal refused because another session withdrew part of the balance, after
// which the form shows the service's new figure and a withdrawal within it is sent and listed;
// a test budget refused because the campaign was archived meanwhile, after which the budget
// dialog is free for another campaign.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, invoke, pageText, scrollToElement, signInWithGoogle, typeInto, untilText }
  from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const kWithdrawalForm = '//form[.//*[normalize-space()="Request a withdrawal"]]';
const euros = (micros) => `€${(micros / 1_000_000).toFixed(2)}`;

// Another server session of the account, as a second device signed in to it would act.
async function otherSession(userId) {
  const { access_token: token } = await desktop.standIn.control('POST', 'session',
    { user_id: userId, expires_in: 10_000_000 });
  return async (action, payload = {}) => {
    const reply = await desktop.standIn.request('POST', '/functions/v1/api', { action, payload },
      { apikey: desktop.standIn.key, authorization: `Bearer ${token}` });
    assert.equal(reply.status, 200, `${action}: ${JSON.stringify(reply.body)}`);
    return reply.body;
  };
}

const rowOf = (headline) => `//tr[.//*[normalize-space()=${JSON.stringify(headline)}] and .//button]`;

test('requests refused for what another session did meanwhile give way to new ones',
  { timeout: 200_000 }, async () => {
    const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
    await desktop.standIn.control('POST', 'account', { user_id: userId,
      summary: { available_micros: 40_000_000 } });
    const other = await otherSession(userId);
    const { session } = await desktop.launch();
    await signInWithGoogle(session);
    await until('the Keychain item', async () => await desktop.keychain.count() === 1);

    await clickButton(session, 'Earnings');
    await untilText(session, 'Request a withdrawal');
    const before = (await other('me')).available_micros;
    await untilText(session, `Available: ${euros(before)}.`);
    await typeInto(session, 'Amount in EUR', '30');
    await untilText(session, 'This amount is available to request.');
    // Meanwhile another session of the account withdraws €25.00.
    await other('withdraw', { idempotency_key: randomUUID(), amount_micros: 25_000_000 });
    const left = (await other('me')).available_micros;
    assert.ok(left < 30_000_000, 'less than asked is left');
    await clickButton(session, 'Request withdrawal ↗');
    await untilText(session,
      'Your available balance is too low for this withdrawal. Choose a smaller amount.');
    await untilText(session, `Available: ${euros(left)}.`);
    await untilText(session, 'You need more available earnings for this amount.');
    await scrollToElement(session, kWithdrawalForm);
    await desktop.screenshot(join(artifacts, 'meanwhile-withdrawal-refused.png'));
    assert.equal((await pageText(session)).includes('Confirm previous withdrawal'), false,
      'the refused request is not offered again');

    await typeInto(session, 'Amount in EUR', '12');
    await untilText(session, 'This amount is available to request.');
    await clickButton(session, 'Request withdrawal ↗');
    await untilText(session, 'Withdrawal requested. You can follow its status below.');
    await until('the withdrawal in the history', () => session.findElement('xpath',
      '//tr[.//*[normalize-space()="€12.00"] and .//*[normalize-space()="Requested"]]')
      .catch(() => null));
    await scrollToElement(session, '//tr[.//*[normalize-space()="€12.00"]]');
    await desktop.screenshot(join(artifacts, 'meanwhile-withdrawal-listed.png'));
    const sent = (await desktop.standIn.log('/functions/v1/api'))
      .filter((entry) => entry.action === 'withdraw' && entry.status === 200);
    assert.deepEqual(sent.map((entry) => entry.payload.amount_micros), [25_000_000, 12_000_000]);

    // Two campaigns; the first is archived by the other session while its budget dialog is open.
    const headlines = ['Spelt rolls, warm', 'Oat crackers, thin'];
    const ids = [];
    for (const headline of headlines) {
      const created = await invoke(session, 'api_call', { action: 'create_campaign', payload: {
        idempotency_key: randomUUID(), headline, destination_url: 'https://bakery.example/',
        background: '#F3E9DC' } });
      assert.equal(created.error, undefined, JSON.stringify(created));
      ids.push(created.ok.id);
    }
    await clickButton(session, 'Campaigns');
    await untilText(session, headlines[1]);
    await clickButton(session, 'Add test budget', { within: rowOf(headlines[0]) });
    await untilText(session, 'Budget amount in EUR');
    const revision = (await other('campaigns')).find((c) => c.id === ids[0]).revision;
    await other('campaign_archive', { id: ids[0], revision, archived: true });
    await clickButton(session, 'Add test budget', { within: '//dialog' });
    await untilText(session, 'This campaign is archived. Create a new campaign instead.');
    await desktop.screenshot(join(artifacts, 'meanwhile-budget-refused.png'));
    assert.equal((await pageText(session)).includes('Continue previous request'), false,
      'the refused request is not offered again');

    await clickButton(session, 'Close budget');
    await clickButton(session, 'Add test budget', { within: rowOf(headlines[1]) });
    await untilText(session, headlines[1]);
    await clickButton(session, 'Add test budget', { within: '//dialog' });
    await untilText(session, 'Test budget confirmed. Your campaign is ready to start.');
    await desktop.screenshot(join(artifacts, 'meanwhile-budget-other-campaign.png'));
    const credits = (await desktop.standIn.log('/functions/v1/api'))
      .filter((entry) => entry.action === 'fund_test').map((entry) => [entry.payload.campaign_id,
        entry.status]);
    assert.deepEqual(credits, [[ids[0], 409], [ids[1], 200]]);
  });
