// The main road, as a person takes it from an empty home: the sign-in panel, "Continue with
// Google" through the browser, the workspace with the account, "Notification card" chosen in
// Preferences, "Resume ads" in the status menu, a card shown on the screen with its heartbeats on
// a short scripted lease until the display is recorded and the account reloaded, and "Sign out"
// in Preferences, after which the sign-in panel is back and the Keychain item is gone.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { chooseOption, clickButton, keepTexts, pageText, shownTexts, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const actionsOf = (entries) => entries.filter((e) => e.route === '/functions/v1/api')
  .map((e) => e.action);

test('sign in, cards chosen, resume ads, a card recorded, sign out', { timeout: 150_000 }, async () => {
  const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
  // Two heartbeats complete a display; the card's lease is short.
  await desktop.standIn.control('POST', 'display',
    { completed_at_sequence: 2, display_lease_seconds: 5, lease_seconds: 5 });

  const { session } = await desktop.launch();
  const signInPage = await untilText(session, 'One account, both sides.');
  // A newcomer meets the sign-in panel first, the update panel below it.
  assert.ok(signInPage.indexOf('One account, both sides.') < signInPage.indexOf('App updates'), signInPage);
  await desktop.screenshot(join(artifacts, 'main-road-sign-in.png'));

  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');
  assert.match(await pageText(session), /Test account/);
  await until('the Keychain item', async () => await desktop.keychain.count() === 1);
  assert.match(desktop.log(), /session saved in Keychain/);
  assert.deepEqual(desktop.browserOpened(), [{ signed_in: 200 }]);
  await desktop.screenshot(join(artifacts, 'main-road-workspace.png'));

  // Cards rather than the menu bar, chosen in Preferences; the sound setting shows for cards.
  await clickButton(session, 'Account preferences');
  await chooseOption(session, 'Display style', 'Notification card');
  await until('the saved display style', () => desktop.savedRecord()?.preferences.mode === 'card');
  await untilText(session, 'Notification sound');
  await clickButton(session, 'Overview');

  await keepTexts(session, '.overview-status');
  const stopPointer = desktop.usePointer();
  try {
    await desktop.statusMenu.activate('Resume ads');
    await untilText(session, 'Ads enabled');
    assert.equal(desktop.savedRecord().preferences.enabled, true);
    await until('the card on the screen', () =>
      desktop.log().includes('native placement visible; independent heartbeats started'),
    { timeoutMs: 60_000 });
    await desktop.screenshot(join(artifacts, 'main-road-card.png'));
    await until('the display recorded', () =>
      desktop.log().includes('display completed and recorded once'), { timeoutMs: 30_000 });
    // "Display recorded." reloads the account; the engine's next wait takes the status line
    // before the page draws it.
    await untilText(session, 'The next ad will follow your selected frequency.');
    const shown = await shownTexts(session);
    const order = ['Ads enabled.', 'Sponsored placement is visible.',
      'The next ad will follow your selected frequency.'].map((text) => shown.indexOf(text));
    assert.ok(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])),
      JSON.stringify(shown));
  } finally {
    stopPointer();
  }
  const calls = await desktop.standIn.log('/functions/v1/api');
  const heartbeats = calls.filter((e) => e.action === 'heartbeat');
  assert.deepEqual(heartbeats.map((e) => [e.payload.sequence, e.status]), [[1, 200], [2, 200]]);
  await until('the account reloaded after the display', async () =>
    (await desktop.standIn.log('/functions/v1/api')).slice(calls.indexOf(heartbeats.at(-1)) + 1)
      .some((e) => e.action === 'me'));
  assert.ok(desktop.savedRecord().last_ad_shown_at_ms > 0, JSON.stringify(desktop.savedRecord()));

  // No token, code or key in anything the program wrote, while the Keychain still holds them.
  assert.deepEqual(await desktop.keychain.holding(desktop.dataFiles()), []);

  await clickButton(session, 'Account preferences');
  // What the tab asked for on opening is answered first: after that, the logout is the last.
  await until('the tab\'s requests answered', async () =>
    (await desktop.standIn.log()).every((e) => e.outcome !== 'pending'));
  await clickButton(session, 'Sign out');
  await untilText(session, 'One account, both sides.');
  assert.equal(await desktop.keychain.count(), 0);
  assert.match(desktop.log(), /delivery paused/);

  const entries = await desktop.standIn.log();
  const actions = actionsOf(entries);
  const first = (action) => actions.indexOf(action);
  for (const action of ['me', 'reserve', 'begin', 'heartbeat']) {
    assert.ok(first(action) >= 0, `${action} in ${actions}`);
  }
  assert.ok(first('me') < first('reserve') && first('reserve') < first('begin') &&
    first('begin') < first('heartbeat'), actions.join(' '));
  assert.equal(entries.at(-1).route, '/auth/v1/logout',
    JSON.stringify(entries.slice(-5).map((e) => e.action ?? e.route)));
  assert.ok(entries.every((e) => e.user_id === undefined || e.user_id === userId));
});
