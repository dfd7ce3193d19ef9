// One recorded display, told the same everywhere, as a new advertiser who also receives ads
// meets it: a launch-credit campaign and a paid one made on the Campaigns tab, approved (the
// stand-in's review), the paid one funded with a test budget and started; its card shown on this
// computer, clicked (its own offer opens) and recorded. The campaign row, Reports in both views
// and Earnings then show the same display and amount; then the launch-credit campaign's display,
// which earns nothing; and the account export lists both campaigns with their displays.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { chooseOption, clickButton, invoke, signInWithGoogle, untilStill, untilText } from './page.mjs';
import { until } from './processes.mjs';
import { saveTo, xdotool } from './save_panel.mjs';

// A display costs the advertiser 50 euros per 1,000, €0.05; its recipient earns half.
const kCpm = 50_000_000;
const kPaid = { headline: 'Loaves at dawn', details: 'Sourdough loaves, baked at dawn and sold warm.' };
const kPromo = { headline: 'Rye on Saturdays', details: 'Dark rye from the wood oven, Saturdays only.' };
// The card (360 x 88) sits 24 pixels from the top right of the 1440-pixel-wide screen.
const kCardMiddle = ['1236', '68'];
const dialog = '//dialog[@open]';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

// True when the field with that label reads `value`; else types it in, as React sees typing,
// and answers false.
function fill(session, label, value) {
  return session.execute(`
    const label = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith(arguments[0]));
    const field = label && document.getElementById(label.htmlFor);
    if (!field) return false;
    if (field.value === arguments[1]) return true;
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set.call(field, arguments[1]);
    field.dispatchEvent(new Event('input', { bubbles: true }));
    return false;`, label, value);
}

// "Refresh campaigns", brought clear of the workspace's top bar first.
async function refreshCampaigns(session) {
  await session.execute(`document.querySelector('[aria-label="Campaign views"]').scrollIntoView({ block: 'center' })`);
  await clickButton(session, 'Refresh campaigns');
}

// Fills the form until one round finds every field as filled (a headline typed once was lost
// now and then, and the campaign made with the default one), then creates the campaign.
async function createCampaign(session, { headline, details }, done) {
  const fields = [['Headline', headline], ['Offer details', details], ['Destination URL', 'https://bakery.example.com/']];
  await until('the campaign form filled in', async () => {
    let filled = true;
    for (const [label, value] of fields) filled = (await fill(session, label, value)) && filled;
    return filled;
  });
  await clickButton(session, 'Create campaign');
  await untilText(session, done);
}

// Waits until the row of the panel's table whose first cell starts with `name` reads
// `expected` (null: any text): each cell's text, its parts joined by single spaces.
async function untilRow(session, panel, name, expected) {
  let shown = null;
  await until(`"${name}" in "${panel}" reading ${JSON.stringify(expected)}`, async () => {
    shown = await session.execute(`
      const [panel, name] = arguments;
      const rows = [...document.querySelectorAll('section[aria-label="' + panel + '"] tbody tr')];
      const row = rows.find((r) => r.cells[0].textContent.trim().startsWith(name));
      if (!row) return null;
      row.scrollIntoView({ block: 'center' });
      return [...row.cells].map((cell) => [...cell.childNodes].map((part) => part.textContent.trim())
        .filter(Boolean).join(' ').replace(/\\s+/g, ' '));`, panel, name)
      .catch(() => null);
    return shown && expected.every((text, i) => text === null || shown[i] === text);
  }).catch((e) => {
    throw new Error(`${e.message}; shown ${JSON.stringify(shown)}`);
  });
}

// Waits until the stat card labelled `label` shows `value`.
function untilStat(session, label, value) {
  return until(`the stat "${label}" at ${value}`, () => session.execute(`
    const card = [...document.querySelectorAll('.stat')]
      .find((c) => c.querySelector('.stat-label').innerText.trim() === arguments[0]);
    return card?.querySelector('.stat-value').innerText.trim() === arguments[1];`, label, value)
    .catch(() => false));
}

// Resumes ads until one card has been shown and recorded, clicking it on the way when `click`
// is given (which then checks what the click opened), and pauses them again.
async function oneDisplay(click) {
  const recorded = () => desktop.log().split('\n')
    .filter((line) => line.includes('display completed and recorded once')).length;
  const before = recorded();
  const stopPointer = desktop.usePointer();
  try {
    await desktop.statusMenu.activate('Resume ads');
    await until('a card on the screen', () => desktop.log().split('\n').filter((line) =>
      line.includes('native placement visible')).length > before, { timeoutMs: 90_000 });
    if (click) await click();
    await until('the display recorded', () => recorded() > before, { timeoutMs: 40_000 });
    await desktop.statusMenu.activate('Pause ads');
    await until('ads paused', () => desktop.savedRecord()?.preferences.enabled === false);
  } finally {
    stopPointer();
  }
}

test('a recorded display is the same on the campaign row, in Reports, in Earnings and in the export',
  { timeout: 420_000 }, async () => {
    const userId = randomUUID();
    await desktop.standIn.control('POST', 'authorize',
      { redirect: 'code', user_id: userId, email: 'robin.baker@example.test' });
    await desktop.standIn.control('POST', 'account',
      { user_id: userId, summary: { settings: { cpm_micros: kCpm } } });
    // Four heartbeats complete a display: time enough to click its card first.
    await desktop.standIn.control('POST', 'display',
      { completed_at_sequence: 4, display_lease_seconds: 5, lease_seconds: 5 });

    const { session } = await desktop.launch();
    await signInWithGoogle(session);
    await untilText(session, 'TEST MODE');
    const chosen = await invoke(session, 'preferences_set', { preferences: { mode: 'card' } });
    assert.equal(chosen.error, undefined, JSON.stringify(chosen));

    // The launch-credit campaign first (it takes the claimed credit), then the paid one.
    await clickButton(session, 'Campaigns');
    await untilText(session, 'A small ad. A real audience.');
    await clickButton(session, 'Claim €25.00 credit');
    await untilText(session, 'Credit claimed. Create your campaign below to use it.');
    await createCampaign(session, kPromo,
      'Promo campaign created. Start it from the campaign list once it is approved.');
    // The credit's receipt goes once the page has read the claim as used.
    await until('the credit receipt gone', async () =>
      !(await session.execute('return document.body.innerText')).includes('Create your campaign by'));
    await createCampaign(session, kPaid, 'Campaign created for review. Add budget after the offer is approved.');
    await desktop.standIn.control('POST', 'campaign/review', { user_id: userId, status: 'approved' });
    await refreshCampaigns(session);
    await untilRow(session, 'Your campaigns', kPaid.headline, [kPaid.headline, 'Needs budget', '0', null]);
    await clickButton(session, 'Add test budget');
    await clickButton(session, 'Add test budget', { within: dialog });
    await untilText(session, 'Test budget confirmed. Your campaign is ready to start.');
    await untilRow(session, 'Your campaigns', kPaid.headline,
      [kPaid.headline, 'Paused', '0', '€0.00 / €5.00 €5.00 remaining · €0.0000 reserved']);
    await clickButton(session, 'Start', { within: `//tr[td[1][normalize-space()=${JSON.stringify(kPaid.headline)}]]` });
    await untilRow(session, 'Your campaigns', kPaid.headline, [kPaid.headline, 'Running', '0', null]);

    // The card of the paid campaign, clicked while it is shown: its own offer opens.
    await oneDisplay(async () => {
      await until('the offer opened from the card', async () => {
        await xdotool(desktop, 'mousemove', ...kCardMiddle, 'click', '1');
        return (await session.execute('return document.body.innerText')).includes('SPONSORED OFFER');
      }, { timeoutMs: 15_000, everyMs: 1_000 });
      await untilText(session, kPaid.details);
      await desktop.screenshot(join(artifacts, 'recorded-display-offer.png'));
      await clickButton(session, 'Close offer', { within: dialog });
    });
    const opened = (await desktop.standIn.log('/functions/v1/api')).filter((e) => e.action === 'offer_open');
    assert.deepEqual(opened.map((e) => e.status), [200]);

    await refreshCampaigns(session);
    await untilRow(session, 'Your campaigns', kPaid.headline,
      [kPaid.headline, 'Running', '1', '€0.05 / €5.00 €4.95 remaining · €0.0000 reserved']);
    await desktop.screenshot(join(artifacts, 'recorded-display-campaign-row.png'));

    await clickButton(session, 'Reports');
    await untilStat(session, 'Eligible displays', '1');
    await untilStat(session, 'Delivery budget used', '€0.0500');
    await untilStat(session, 'Click requests', '1');
    await untilRow(session, 'Campaigns', kPaid.headline, [kPaid.headline, '1', '€0.0500']);
    await desktop.screenshot(join(artifacts, 'recorded-display-reports-campaigns.png'));
    await session.execute(`document.querySelector('.stat').scrollIntoView({ block: 'center' })`);
    await untilStill(session);
    await desktop.screenshot(join(artifacts, 'recorded-display-reports.png'));
    await chooseOption(session, 'Report', 'My earnings');
    await untilStat(session, 'Earnings credited', '€0.0250');
    await untilRow(session, 'Devices', 'My Mac', ['My Mac', '1', '€0.0250']);
    await desktop.screenshot(join(artifacts, 'recorded-display-reports-earnings.png'));

    await clickButton(session, 'Earnings');
    await untilStat(session, 'Pending', '€0.0250');
    await untilRow(session, 'Display history', kPaid.headline, [null, 'Completed', '€0.0250', null]);

    // The launch-credit campaign's display draws on the credit and earns nothing.
    // Each click once the one before it shows its result: a click made while the page still
    // works on the last is not taken.
    const promoRow = `//tr[td[1][normalize-space()=${JSON.stringify(kPromo.headline)}]]`;
    await clickButton(session, 'Campaigns');
    await clickButton(session, 'Pause', { within: `//tr[td[1][normalize-space()=${JSON.stringify(kPaid.headline)}]]` });
    await untilRow(session, 'Your campaigns', kPaid.headline, [kPaid.headline, 'Paused', '1', null]);
    await clickButton(session, 'Start', { within: promoRow });
    await until('the promo campaign running', () =>
      session.findElement('xpath', `${promoRow}//button[normalize-space()='Pause']`).catch(() => null));
    await untilRow(session, 'Your campaigns', kPromo.headline, [kPromo.headline, null, '0', null]);
    await oneDisplay();
    await refreshCampaigns(session);
    await untilRow(session, 'Your campaigns', kPromo.headline,
      [kPromo.headline, null, '1', '€0.05 / €25.00 €24.95 remaining · €0.0000 reserved']);
    await clickButton(session, 'Earnings');
    await untilRow(session, 'Display history', kPromo.headline,
      [null, 'Completed', '€0.0000 Promo credit · no earnings', '—']);
    await untilStat(session, 'Pending', '€0.0250');
    await untilStill(session);
    await desktop.screenshot(join(artifacts, 'recorded-display-earnings.png'));

    // The export lists both campaigns with their display, and the two displays received.
    await clickButton(session, 'Support');
    await clickButton(session, 'Export account records');
    const saved = join(desktop.root, 'records.json');
    await saveTo(desktop, '^Save account records$', saved);
    await untilText(session, 'Account export saved.');
    const { data } = JSON.parse(readFileSync(saved, 'utf8'));
    assert.deepEqual(data.campaigns.map((c) => [c.headline, c.funding_source, c.impressions, c.spent_micros]).sort(),
      [[kPaid.headline, 'checkout', 1, 50_000], [kPromo.headline, 'promo', 1, 50_000]]);
    assert.deepEqual(data.displays.map((d) => [d.headline, d.delivery_kind, d.earnings_micros]),
      [[kPaid.headline, 'paid', 25_000], [kPromo.headline, 'promo', 0]]);
  });
