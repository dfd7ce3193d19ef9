// The main road, as a person takes it from an empty home: the sign-in panel, "Continue with
// Google" through the browser, the workspace with the account, "Resume ads" in the status menu,
// a card shown on the screen with its heartbeats on a short scripted lease until the display is
// recorded, and sign-out, after which the sign-in panel is back and the Keychain item is gone.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, invoke, pageText, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const actionsOf = (entries) => entries.filter((e) => e.route === '/functions/v1/api')
  .map((e) => e.action);

test('sign in, resume ads, a card recorded, sign out', { timeout: 150_000 }, async () => {
  const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
  // Two heartbeats complete a display; the card's lease is short.
  await desktop.standIn.control('POST', 'display',
    { completed_at_sequence: 2, display_lease_seconds: 5, lease_seconds: 5 });

  const { session } = await desktop.launch();
  await untilText(session, 'One account, both sides.');
  await desktop.screenshot(join(artifacts, 'main-road-sign-in.png'));

  await clickButton(session, 'Continue with Google');
  await untilText(session, 'TEST MODE');
  assert.match(await pageText(session), /Test account/);
  await until('the Keychain item', async () => await desktop.keychain.count() === 1);
  assert.match(desktop.log(), /session saved in Keychain/);
  assert.deepEqual(desktop.browserOpened(), [{ signed_in: 200 }]);
  await desktop.screenshot(join(artifacts, 'main-road-workspace.png'));

  // Cards rather than the menu bar: the page has no settings view yet, so through its bridge.
  const chosen = await invoke(session, 'preferences_set', { preferences: { mode: 'card' } });
  assert.equal(chosen.error, undefined, JSON.stringify(chosen));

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
  } finally {
    stopPointer();
  }
  const heartbeats = (await desktop.standIn.log('/functions/v1/api'))
    .filter((e) => e.action === 'heartbeat');
  assert.deepEqual(heartbeats.map((e) => [e.payload.sequence, e.status]), [[1, 200], [2, 200]]);
  assert.ok(desktop.savedRecord().last_ad_shown_at_ms > 0, JSON.stringify(desktop.savedRecord()));

  // No token, code or key in anything the program wrote, while the Keychain still holds them.
  assert.deepEqual(await desktop.keychain.holding(desktop.dataFiles()), []);

  // The page has no sign-out control of its own yet: the bridge's sign-out, then a fresh page.
  const signedOut = await invoke(session, 'sign_out');
  assert.equal(signedOut.error, undefined, JSON.stringify(signedOut));
  await session.execute('location.reload()');
  await untilText(session, 'Continue with Google');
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
  assert.equal(entries.at(-1).route, '/auth/v1/logout');
  assert.ok(entries.every((e) => e.user_id === undefined || e.user_id === userId));
});
