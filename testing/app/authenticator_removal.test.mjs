// An unfinished set-up finished behind the page's back: a Phone set up on the page, an
// unfinished Tablet added to the account, then verified through the service's own factor
// routes from another session. "Remove unfinished setup" finds Tablet verified and asks for a
// fresh verification: Phone's code removes Tablet, and Phone stays. Then Escape on "Verify it's
// you" gives the focus back to the control that opened it.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { kStepSeconds } from '../backend/totp.mjs';
import { artifacts } from './artifacts.mjs';
import { asOtherClient, currentCode, enterCode, shownSetupKey, untilField } from './authenticator.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, scrollToElement, signInWithGoogle, typeInto, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
let session;
let userId;
let phoneKey;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const dialog = "//dialog[@open]";

test('an unfinished set-up verified elsewhere is removed, and the working authenticator stays', { timeout: 150_000 }, async () => {
  ({ user_id: userId } = await desktop.standIn.control('POST', 'seed'));
  // Phone's set-up code is of a step before the program's time, so that the removal's code,
  // made at the program's time, is another one: the stand-in takes a code only once.
  const { now: start } = await desktop.standIn.control('POST', 'clock', {});
  await desktop.standIn.control('POST', 'clock', { now: start - kStepSeconds });
  ({ session } = await desktop.launch());
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');

  await session.execute('location.search = "?tab=Preferences"');
  await clickButton(session, 'Set up an authenticator');
  await typeInto(session, 'Name', 'Phone');
  await clickButton(session, 'Continue');
  await untilText(session, 'Scan this code with your authenticator app');
  await untilField(session);
  phoneKey = await shownSetupKey(session);
  await enterCode(session, await currentCode(desktop.standIn, phoneKey));
  await clickButton(session, 'Verify and finish setup');
  await untilText(session, 'Ready for sensitive actions');

  const tablet = await desktop.standIn.control('POST', 'factors', { user_id: userId, friendly_name: 'Tablet' });
  await clickButton(session, 'Refresh status');
  await untilText(session, 'An authenticator setup was started but never finished.');
  await desktop.screenshot(join(artifacts, 'authenticator-removal-unfinished.png'));

  // Finished elsewhere: another session of the account verifies Tablet with its current code.
  const other = await desktop.standIn.control('POST', 'session', { user_id: userId });
  const challenge = await asOtherClient(desktop.standIn, 'POST', `/auth/v1/factors/${tablet.id}/challenge`, other.access_token, {});
  const { code } = await desktop.standIn.control('GET', `factors/code?factor_id=${tablet.id}`);
  await asOtherClient(desktop.standIn, 'POST', `/auth/v1/factors/${tablet.id}/verify`, other.access_token,
    { challenge_id: challenge.id, code });

  await clickButton(session, 'Remove unfinished setup');
  await untilText(session, 'Remove your authenticator?');
  const chosen = await session.execute(`
    const select = document.querySelector('dialog[open] select');
    return select && select.selectedOptions[0].textContent;`);
  assert.equal(chosen, 'Tablet');
  await untilField(session);
  await desktop.screenshot(join(artifacts, 'authenticator-removal-verify.png'));
  await desktop.standIn.control('POST', 'clock', { now: Math.floor(Date.now() / 1000) });
  await enterCode(session, await currentCode(desktop.standIn, phoneKey));
  await clickButton(session, 'Verify for removal', { within: dialog });
  await untilText(session, 'Verified. You can now remove the authenticator.');
  await desktop.screenshot(join(artifacts, 'authenticator-removal-dialog.png'));
  await clickButton(session, 'Remove authenticator', { within: dialog });
  await untilText(session, 'Authenticator removed. Your other authenticators still verify sensitive actions.');
  await until('Phone alone in the list', async () => (await session.execute(`
    return [...document.querySelectorAll('[aria-label="Authenticators"] li > span:first-child')]
      .map((name) => name.textContent).join();`)) === 'Phone');
  await scrollToElement(session, '//*[@aria-label="Authenticators"]');
  await desktop.screenshot(join(artifacts, 'authenticator-removal-done.png'));

  const { factors } = await asOtherClient(desktop.standIn, 'GET', '/auth/v1/user', other.access_token);
  assert.deepEqual(factors.map((factor) => factor.friendly_name), ['Phone']);
  const removed = (await desktop.standIn.log()).filter((entry) => entry.method === 'DELETE')
    .map((entry) => entry.route);
  assert.deepEqual(removed, [`/auth/v1/factors/${tablet.id}`]);
});

test('Escape on "Verify it\'s you" gives the focus back to the control that opened it', { timeout: 60_000 }, async () => {
  // The removal's verification no longer counts once the clock has moved past fresh_seconds.
  await desktop.standIn.control('POST', 'clock', { advance: 901 });
  await clickButton(session, 'Support');
  await clickButton(session, 'Export account records');
  await untilText(session, 'Confirm a six-digit code from your authenticator to continue with account export.');
  await untilField(session);
  const field = await session.findElement('css selector', 'input[autocomplete="one-time-code"]');
  await session.sendKeys(field, '\uE00C');
  await until('the dialog to close', async () =>
    !(await session.execute('return document.querySelector("dialog[open]") !== null')));
  const focused = await session.execute(`
    const element = document.activeElement;
    return { tag: element?.tagName ?? null, text: element?.textContent ?? null };`);
  await desktop.screenshot(join(artifacts, 'step-up-escaped.png'));
  assert.deepEqual(focused, { tag: 'BUTTON', text: 'Export account records' });
});
