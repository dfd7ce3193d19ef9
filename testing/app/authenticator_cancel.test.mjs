// A set-up cancelled while the service fails to remove its factor: Phone set up on Preferences,
// then a second set-up (Tablet) whose setup key is on screen is cancelled while the stand-in
// refuses the removal of Tablet's factor. The set-up leaves the screen and Tablet is listed as
// an unfinished setup; "Remove unfinished setup" then removes it, and Phone alone stays, listed
// and trusted, at the service as on the page.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { kStepSeconds } from '../backend/totp.mjs';
import { artifacts } from './artifacts.mjs';
import { asOtherClient, currentCode, enterCode, listedFactors, shownSetupKey, untilField } from './authenticator.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, pageText, scrollToElement, signInWithGoogle, typeInto, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const dialog = '//dialog[@open]';
const enrolment = '//*[contains(@class, "security-enrollment")]';
const unfinishedList = '//*[@aria-label="Unfinished setups"]';

// The factor ids the page asked a code challenge for, in order.
async function challengedFactors() {
  return (await desktop.standIn.log())
    .map((entry) => /^\/auth\/v1\/factors\/([^/]+)\/challenge$/.exec(entry.route)?.[1])
    .filter(Boolean);
}

test('a cancelled set-up whose factor the service failed to remove is removed from the list', { timeout: 180_000 }, async () => {
  const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
  // Phone's code is of a step before the program's time: the stand-in takes a code only once.
  const { now: start } = await desktop.standIn.control('POST', 'clock', {});
  await desktop.standIn.control('POST', 'clock', { now: start - kStepSeconds });
  const { session } = await desktop.launch();
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');

  await session.execute('location.search = "?tab=Preferences"');
  await clickButton(session, 'Set up an authenticator');
  await typeInto(session, 'Name', 'Phone');
  await clickButton(session, 'Continue', { within: dialog });
  await untilText(session, 'Scan this code with your authenticator app');
  await untilField(session);
  const phoneKey = await shownSetupKey(session);
  await enterCode(session, await currentCode(desktop.standIn, phoneKey));
  await clickButton(session, 'Verify and finish setup');
  await untilText(session, 'Authenticator saved. Sensitive actions will ask for your code when the service requires it.');
  await untilText(session, 'Ready for sensitive actions');
  const [phoneId] = await challengedFactors();

  // The second set-up: the verification just made is still fresh, so its setup key comes at once.
  await clickButton(session, 'Add authenticator');
  await untilText(session, 'Add a backup authenticator');
  await typeInto(session, 'Name', 'Tablet');
  await clickButton(session, 'Continue', { within: dialog });
  await untilText(session, 'Scan this code with your authenticator app');
  await untilField(session);
  const tabletId = await until('the new factor\'s challenge in the request log', async () =>
    (await challengedFactors()).find((id) => id !== phoneId));
  await desktop.screenshot(join(artifacts, 'authenticator-cancel-second-setup.png'));

  await desktop.standIn.control('POST', 'faults', { route: `/auth/v1/factors/${tabletId}`, status: 500,
    body: { code: 500, error_code: 'unexpected_failure', msg: 'Unexpected failure' } });
  await clickButton(session, 'Cancel', { within: enrolment });
  // The set-up leaves the screen (no setup key, no code field) and Tablet waits for its removal.
  await scrollToElement(session, unfinishedList).catch(async (e) => {
    await desktop.screenshot(join(artifacts, 'authenticator-cancel-stuck.png'));
    throw e;
  });
  assert.deepEqual(await session.execute(`
    return { key: document.querySelector('.security-setup-key') !== null,
      field: document.querySelector('input[autocomplete="one-time-code"]') !== null };`),
  { key: false, field: false });
  await desktop.screenshot(join(artifacts, 'authenticator-cancel-unfinished.png'));
  await clickButton(session, 'Remove unfinished setup', { within: unfinishedList });
  await untilText(session, 'The unfinished setup was removed.');
  await until('Phone alone in the list, trusted', async () =>
    JSON.stringify(await listedFactors(session, 'Authenticators')) === JSON.stringify(['Phone: Ready for sensitive actions']) &&
    (await listedFactors(session, 'Unfinished setups')).length === 0);
  await scrollToElement(session, '//*[@aria-label="Security"]');
  await desktop.screenshot(join(artifacts, 'authenticator-cancel-removed.png'));
  assert.doesNotMatch(await pageText(session), /never finished/);
  // Nothing left of the refused removal: the section raises no alert once Tablet is gone.
  assert.deepEqual(await session.execute(`
    return [...document.querySelectorAll('[aria-label="Security"] [role="alert"]')].map((alert) => alert.textContent);`), []);

  // At the service: Phone alone, and trusted; the authorisation cancelled once, Tablet's factor
  // asked to go twice (the refused removal, then the one from the list), Phone's never.
  const other = await desktop.standIn.control('POST', 'session', { user_id: userId });
  const { factors } = await asOtherClient(desktop.standIn, 'GET', '/auth/v1/user', other.access_token);
  assert.deepEqual(factors.map((factor) => [factor.friendly_name, factor.status]), [['Phone', 'verified']]);
  const status = await asOtherClient(desktop.standIn, 'POST', '/functions/v1/api', other.access_token,
    { action: 'security_status', payload: {} });
  assert.deepEqual(status.factor_trust.trusted_factors.map((factor) => factor.factor_id), [phoneId]);
  const log = await desktop.standIn.log();
  const deleted = log.filter((entry) => entry.method === 'DELETE').map((entry) => [entry.route, entry.status]);
  assert.deepEqual(deleted, [[`/auth/v1/factors/${tabletId}`, 500], [`/auth/v1/factors/${tabletId}`, 200]]);
  assert.equal(log.filter((entry) => entry.action === 'mfa_trust_cancel').length, 1);
});
