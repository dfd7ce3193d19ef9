// Funding a campaign as an advertiser does: "Add budget" on the Campaigns tab, the checkout's
// page opened in the person's browser through the external-link dialog (exactly once, as the
// test browser records it), the payment confirmed by the provider (the stand-in's control
// route), and the budget confirmed after refreshing the campaigns; then an odd spend, as the
// campaign list shows it.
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

const kHeadline = 'Fresh bread, baked at dawn';

test('add budget through checkout, paid, confirmed after a refresh', { timeout: 150_000 }, async () => {
  const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
  // A live account: its campaigns are funded through the provider's checkout ("Add budget").
  await desktop.standIn.control('POST', 'account', { user_id: userId, summary: { environment: 'live' } });

  const { session } = await desktop.launch();
  await signInWithGoogle(session);
  await until('the Keychain item', async () => await desktop.keychain.count() === 1);
  // Creating the campaign is not what this scenario is about: it goes through the bridge.
  const created = await invoke(session, 'api_call', { action: 'create_campaign', payload: {
    idempotency_key: randomUUID(), headline: kHeadline, destination_url: 'https://bakery.example/',
    background: '#F3E9DC' } });
  assert.equal(created.error, undefined, JSON.stringify(created));

  await clickButton(session, 'Campaigns');
  await untilText(session, kHeadline);
  await untilText(session, '€0.00 / €0.00');
  await clickButton(session, 'Add budget');
  await untilText(session, 'Add campaign budget');
  await clickButton(session, 'Continue to Stripe');
  await untilText(session, 'Continue to Stripe checkout?');
  await untilText(session, 'Checkout is ready. After paying, refresh campaigns to see the confirmed budget.');
  await desktop.screenshot(join(artifacts, 'budget-external-link.png'));
  await clickButton(session, 'Open in my browser ↗');

  const opened = await until('the checkout page in the browser', () => {
    const pages = desktop.browserOpened().filter((entry) => entry.opened);
    return pages.length > 0 ? pages : null;
  });
  const [checkout] = (await desktop.standIn.log('/functions/v1/api'))
    .filter((entry) => entry.action === 'checkout');
  assert.ok(checkout, 'the checkout was requested');
  assert.equal(opened.length, 1);
  assert.match(opened[0].opened, /^https:\/\/checkout\.stripe\.com\/c\/pay\//);
  await untilText(session, 'Awaiting payment confirmation');

  const paid = await desktop.standIn.control('POST', 'checkout/paid', {});
  assert.equal(opened[0].opened.endsWith(paid.id), true, 'the page opened is the checkout paid');
  await clickButton(session, 'Refresh campaigns');
  await untilText(session, '€0.00 / €5.00');
  await untilText(session, 'Paid');
  await desktop.screenshot(join(artifacts, 'budget-confirmed.png'));
  assert.equal(desktop.browserOpened().filter((entry) => entry.opened).length, 1,
    'the page opened exactly once');

  // 201 displays at €5.00 per 1,000 spend €1.005: the money display rounds the half cent up.
  await desktop.standIn.control('POST', 'campaign/accounting',
    { id: created.ok.id, spent_micros: 1_005_000, impressions: 201 });
  await clickButton(session, 'Refresh campaigns');
  await untilText(session, '€1.01 / €5.00');
  await untilText(session, '€4.00 remaining · €0.0000 reserved');
  await scrollToElement(session, `//tr[.//*[normalize-space()=${JSON.stringify(kHeadline)}]]`);
  await desktop.screenshot(join(artifacts, 'budget-odd-spend.png'));
});
