// Money requests the service refuses outright, as a person meets them: a withdrawal refused
// because the balance dropped after the form opened (another device withdrew), then a smaller
// withdrawal that is sent and listed; a refund refused because less is left than asked (another
// refund came first), then a refund of what is left. A refused request did nothing, so the form
// offers a new one instead of confirming the refused one again.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, invoke, pageText, scrollToElement, signInWithGoogle, typeInto, untilStill,
  untilText }
  from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const kHeadline = 'Rye loaves, stone milled';
const kRow = `//tr[.//*[normalize-space()=${JSON.stringify(kHeadline)}] and .//button]`;

// The XPath of the table row showing these cells, once the page shows it.
async function untilRow(session, what, cells) {
  const xpath = `//tr[${cells.map((cell) => `.//*[normalize-space()=${JSON.stringify(cell)}]`)
    .join(' and ')}]`;
  await until(what, () => session.findElement('xpath', xpath).catch(() => null));
  return xpath;
}

const sentActions = async (...actions) => (await desktop.standIn.log('/functions/v1/api'))
  .filter((entry) => actions.includes(entry.action));

test('a refused withdrawal and a refused refund give way to new requests', { timeout: 200_000 },
  async () => {
    const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
    // €40.00 beyond the recorded earnings.
    await desktop.standIn.control('POST', 'account', { user_id: userId,
      summary: { available_micros: 40_000_000 } });
    const { session } = await desktop.launch();
    await signInWithGoogle(session);
    await until('the Keychain item', async () => await desktop.keychain.count() === 1);

    await clickButton(session, 'Earnings');
    await untilText(session, 'Request a withdrawal');
    await typeInto(session, 'Amount in EUR', '30');
    await untilText(session, 'This amount is available to request.');
    // Meanwhile another device withdrew: €15.00 are left beyond the recorded earnings.
    await desktop.standIn.control('POST', 'account', { user_id: userId,
      summary: { available_micros: 15_000_000 } });
    await clickButton(session, 'Request withdrawal ↗');
    await untilText(session,
      'Your available balance is too low for this withdrawal. Choose a smaller amount.');
    await scrollToElement(session, '//form[.//*[normalize-space()="Request a withdrawal"]]');
    await desktop.screenshot(join(artifacts, 'withdrawal-refused.png'));
    assert.equal((await pageText(session)).includes('Confirm previous withdrawal'), false,
      'the refused request is not offered again');

    await typeInto(session, 'Amount in EUR', '12');
    await clickButton(session, 'Request withdrawal ↗');
    await untilText(session, 'Withdrawal requested. You can follow its status below.');
    await scrollToElement(session,
      await untilRow(session, 'the withdrawal in the history', ['€12.00', 'Requested']));
    await desktop.screenshot(join(artifacts, 'withdrawal-listed.png'));
    const withdrawals = await sentActions('withdraw');
    // Answered, so under a new key: the refused one's key with another amount is a conflict.
    assert.deepEqual(withdrawals.map((entry) => entry.payload.amount_micros),
      [30_000_000, 12_000_000]);

    // A paid checkout of €5.00 to refund from.
    const created = await invoke(session, 'api_call', { action: 'create_campaign', payload: {
      idempotency_key: randomUUID(), headline: kHeadline, destination_url: 'https://bakery.example/',
      background: '#F3E9DC' } });
    assert.equal(created.error, undefined, JSON.stringify(created));
    await clickButton(session, 'Campaigns');
    await untilText(session, kHeadline);
    await clickButton(session, 'Stripe test checkout', { within: kRow });
    await clickButton(session, 'Continue to Stripe');
    await clickButton(session, 'Stay here');
    const order = await desktop.standIn.control('POST', 'checkout/paid', {});
    await clickButton(session, 'Refresh campaigns');
    await clickButton(session, 'Refund unused budget');
    await untilText(session, 'Refund unused campaign budget');
    await until('the refundable amount', () => session.execute(`
      const field = document.querySelector('dialog input');
      return field?.value === '5.00';`));
    // Meanwhile €4.00 of it were refunded elsewhere.
    const elsewhere = await invoke(session, 'api_call', { action: 'refund_request', payload: {
      idempotency_key: randomUUID(), order_id: order.id, payment_id: `pay_${order.id}`,
      amount_micros: 4_000_000 } });
    assert.equal(elsewhere.error, undefined, JSON.stringify(elsewhere));
    await clickButton(session, 'Request refund');
    await untilText(session, 'Choose an available refund amount.');
    await desktop.screenshot(join(artifacts, 'refund-refused.png'));

    await typeInto(session, 'Refund amount in EUR', '1');
    await clickButton(session, 'Request refund');
    await untilText(session, 'Refund requested. Track its progress in Budget refunds.');
    const refunded = await untilRow(session, 'the refund under "Budget refunds"',
      ['€1.00', 'Refund pending']);
    // The lists reload after the notice: the order now reads refunded in full.
    await until('the order refunded in the checkout history', async () =>
      (await pageText(session)).includes('Refunded'));
    await untilStill(session);
    await scrollToElement(session, refunded);
    await desktop.screenshot(join(artifacts, 'refund-listed.png'));
    const refunds = (await sentActions('refund_request')).map((entry) => entry.payload);
    assert.deepEqual(refunds.map((payload) => payload.amount_micros),
      [4_000_000, 5_000_000, 1_000_000]);
  });
