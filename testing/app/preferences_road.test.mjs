// Preferences as a person uses them, signed in through the stand-in: the display style and
// quiet hours changed on the page and the saved record following each change; then "Sign out
// other sessions", after which a session signed in elsewhere can no longer refresh.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Desktop } from './desktop.mjs';
import { chooseOption, clickButton, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
let session;
let userId;
before(async () => {
  desktop = await Desktop.start();
  ({ user_id: userId } = await desktop.standIn.control('POST', 'seed'));
  ({ session } = await desktop.launch());
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');
  await until('the sign-in saved', async () => await desktop.keychain.count() === 1);
  await clickButton(session, 'Account preferences');
});
after(() => desktop?.stop());

const saved = () => desktop.savedRecord()?.preferences;

test('display style and quiet hours: each change saved as shown', async () => {
  assert.equal(saved().mode, 'menu');
  await chooseOption(session, 'Display style', 'Notification card');
  await until('cards saved', () => saved().mode === 'card');
  await untilText(session, 'Notification sound');

  await clickButton(session, 'Use quiet hours');
  await until('quiet hours on', () => saved().quiet === true);
  await chooseOption(session, 'Quiet hours start', '21:00');
  await until('the start saved', () => saved().quiet_start === 21);
  await chooseOption(session, 'Quiet hours end', '07:00');
  await until('the end saved', () => saved().quiet_end === 7);

  const { mode, quiet, quiet_start: start, quiet_end: end, enabled } = saved();
  assert.deepEqual({ mode, quiet, start, end, enabled },
    { mode: 'card', quiet: true, start: 21, end: 7, enabled: false });
});

test('sign out other sessions: the other session cannot refresh any more', async () => {
  const other = await desktop.standIn.control('POST', 'session', { user_id: userId });
  await clickButton(session, 'Check sessions');
  await untilText(session, 'Signed-in sessions for this account: 2.');

  await clickButton(session, 'Sign out other sessions');
  await untilText(session, 'Sign out 1 other session?');
  await clickButton(session, 'Sign out', { within: '//dialog' });
  await untilText(session, 'Other sessions were signed out. This session stays signed in.');
  await untilText(session, 'Signed-in sessions for this account: 1.');

  const refused = await desktop.standIn.refresh(other.refresh_token);
  assert.equal(refused.status, 403, JSON.stringify(refused.body));
  assert.ok((await desktop.standIn.log('/functions/v1/api'))
    .some((e) => e.action === 'sign_out_others' && e.status === 200));
  // This session stays: the workspace still shows the account.
  await untilText(session, 'TEST MODE');
});
