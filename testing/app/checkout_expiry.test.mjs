// A checkout left unpaid until it expires, as an advertiser meets it: "Add budget", the
// checkout's page opened in the browser and not paid, the stand-in's clock moved past the
// checkout's lifetime, then "Add budget" again, which offers only "Continue previous request":
// that reports the expiry (the receipt still reads unpaid, the checkout sent again is refused),
// and the next "Add budget" starts a new checkout.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, invoke, scrollToElement, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const kHeadline = 'Sourdough, left to rise';
const kCheckoutLifetimeSeconds = 86_400;
const kRow = `//tr[.//*[normalize-space()=${JSON.stringify(kHeadline)}] and .//button]`;

// The Status column of the checkout history, newest first.
const historyStates = (session) => session.execute(`
  return [...document.querySelectorAll('[aria-label="Checkout history"] tbody tr')]
    .map((row) => row.cells[2].innerText);`);

const checkoutPages = () => desktop.browserOpened().filter((entry) => entry.opened);

test('an unpaid checkout expires: "Continue previous request" says so, and a new checkout starts',
  { timeout: 150_000 }, async () => {
    const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
    await desktop.standIn.control('POST', 'account', { user_id: userId, summary: { environment: 'live' } });

    const { session } = await desktop.launch();
    await signInWithGoogle(session);
    await until('the Keychain item', async () => await desktop.keychain.count() === 1);
    const created = await invoke(session, 'api_call', { action: 'create_campaign', payload: {
      idempotency_key: randomUUID(), headline: kHeadline, destination_url: 'https://bakery.example/',
      background: '#F3E9DC' } });
    assert.equal(created.error, undefined, JSON.stringify(created));
    await clickButton(session, 'Campaigns');
    await untilText(session, kHeadline);

    // The checkout is made on a stand-in clock a lifetime behind, so that bringing the clock to
    // now expires it while the session's access token stays valid.
    const now = Math.floor(Date.now() / 1000);
    await desktop.standIn.control('POST', 'clock', { now: now - kCheckoutLifetimeSeconds });
    await clickButton(session, 'Add budget', { within: kRow });
    await untilText(session, 'Add campaign budget');
    await clickButton(session, 'Continue to Stripe');
    await untilText(session, 'Continue to Stripe checkout?');
    await clickButton(session, 'Open in my browser ↗');
    await until('the checkout page in the browser', () => checkoutPages().length === 1);
    await until('the unpaid checkout in the history', async () =>
      (await historyStates(session)).join() === 'Awaiting payment confirmation');

    await desktop.standIn.control('POST', 'clock', { now });
    await clickButton(session, 'Add budget', { within: kRow });
    await untilText(session, 'Continue the previous €5.00 request. Its identity is saved on this device.');
    await clickButton(session, 'Continue previous request');
    const expired = 'The previous checkout expired. Choose Add budget to start a new checkout.';
    await untilText(session, expired);
    await scrollToElement(session, `//*[@role="status" and contains(., ${JSON.stringify(expired)})]`);
    await desktop.screenshot(join(artifacts, 'checkout-expired.png'));
    await until('the expired checkout in the history', async () =>
      (await historyStates(session)).join() === 'expired');
    await scrollToElement(session, '//*[@aria-label="Checkout history"]');
    await desktop.screenshot(join(artifacts, 'checkout-expired-history.png'));
    const sent = (await desktop.standIn.log('/functions/v1/api')).map((entry) => entry.action)
      .filter((action) => action === 'checkout' || action === 'financial_request_status');
    assert.deepEqual(sent, ['financial_request_status', 'checkout', 'financial_request_status', 'checkout'],
      'the receipt read unpaid, so the same checkout was sent again and refused');

    // The journal entry is finished: "Add budget" starts afresh with a new checkout.
    await clickButton(session, 'Add budget', { within: kRow });
    await untilText(session, 'Choose €5–€1,000, with up to two decimal places.');
    await clickButton(session, 'Continue to Stripe');
    await untilText(session, 'Continue to Stripe checkout?');
    await clickButton(session, 'Open in my browser ↗');
    await until('the new checkout page in the browser', () => checkoutPages().length === 2);
    const [first, second] = checkoutPages().map((entry) => entry.opened);
    assert.notEqual(second, first, 'a new checkout, not the expired one');
    await until('both checkouts in the history', async () =>
      (await historyStates(session)).join() === 'Awaiting payment confirmation,expired');
  });
