// A live account's first Stripe withdrawal, as a person reaches it on the Earnings tab: payout
// set-up for the chosen country, its Stripe page opened in the person's browser through the
// external-link dialog, the person back from that page (the stand-in's control route for the
// Connect page's return), the account refreshed until it reads ready, then a withdrawal request
// that the withdrawal history lists.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, scrollToElement, signInWithGoogle, untilStill, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const kStripeStatus = "//*[normalize-space()='Set up payouts with Stripe']";

test('Stripe payout set-up, then a live withdrawal listed in Earnings', { timeout: 150_000 }, async () => {
  const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
  await desktop.standIn.control('POST', 'account', { user_id: userId, summary: { environment: 'live' } });

  const { session } = await desktop.launch();
  await signInWithGoogle(session);
  await until('the Keychain item', async () => await desktop.keychain.count() === 1);

  await clickButton(session, 'Earnings');
  await untilText(session, 'Set up identity verification and bank details with Stripe.');
  await untilText(session, 'Finish payout account setup before withdrawing.');
  await clickButton(session, 'Set up payouts ↗');
  await untilText(session, 'Set up your payout account?');
  await clickButton(session, 'Open in my browser ↗');
  const opened = await until('the Stripe set-up page in the browser', () => {
    const pages = desktop.browserOpened().filter((entry) => entry.opened);
    return pages.length > 0 ? pages : null;
  });
  assert.equal(opened.length, 1);
  assert.match(opened[0].opened, /^https:\/\/connect\.stripe\.com\/setup\/e\//);
  const onboard = (await desktop.standIn.log('/functions/v1/api'))
    .filter((entry) => entry.action === 'payout_onboard');
  assert.deepEqual(onboard.map((entry) => entry.payload), [{ country: 'DE' }]);
  await untilText(session, 'Your payout setup has started. Continue with the same country to finish.');
  await scrollToElement(session, kStripeStatus);
  await untilStill(session);
  await desktop.screenshot(join(artifacts, 'payout-setup-started.png'));

  // Back from Stripe's page: Stripe checks the new account until a refresh finds it ready.
  await desktop.standIn.control('POST', 'payout/return', { user_id: userId });
  await clickButton(session, 'Refresh earnings and account');
  await untilText(session, 'We are checking your payout account with Stripe.');
  await clickButton(session, 'Refresh earnings and account');
  await untilText(session, 'Your payout account is ready.');
  await untilText(session, 'This amount is available to request.');
  const refreshes = (await desktop.standIn.log('/functions/v1/api'))
    .filter((entry) => entry.action === 'payout_refresh');
  assert.equal(refreshes.length, 1, 'sent once a payout account exists');
  await scrollToElement(session, kStripeStatus);
  await untilStill(session);
  await desktop.screenshot(join(artifacts, 'payout-account-ready.png'));

  await clickButton(session, 'Request withdrawal ↗');
  await untilText(session, 'Withdrawal requested. You can follow its status below.');
  const [withdraw] = (await desktop.standIn.log('/functions/v1/api'))
    .filter((entry) => entry.action === 'withdraw');
  assert.equal(withdraw.status, 200);
  assert.equal(withdraw.payload.amount_micros, 10_000_000);
  assert.equal(withdraw.payload.provider, undefined, 'Stripe is the default provider');
  const history = "//*[@aria-label='Withdrawal history']";
  await scrollToElement(session, history);
  const listed = await until('the withdrawal in its history', () => session.execute(`
    const panel = document.evaluate(arguments[0], document, null,
      XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    const rows = panel?.querySelector('table')?.innerText ?? '';
    return rows.includes('€10.00') && rows.includes('Requested') ? rows : null;`, history));
  assert.match(listed, /Request [0-9a-f]{8}/);
  await untilStill(session);
  await desktop.screenshot(join(artifacts, 'payout-withdrawal-listed.png'));
});
