// A first authenticator whose code was accepted while the service failed to save it, then a
// sign-out: Phone's save is refused with a 503, the person signs out and in again, and the
// Security section offers to finish Phone with a new code from it. Typed, Phone is saved and
// trusted, at the service as on the page, and nothing is left to finish.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { kStepSeconds } from '../backend/totp.mjs';
import { artifacts } from './artifacts.mjs';
import { asOtherClient, currentCode, enterCode, listedFactors, shownSetupKey, untilField } from './authenticator.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, scrollToElement, signInWithGoogle, typeInto, untilStill, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const dialog = '//dialog[@open]';
const security = '//*[@aria-label="Security"]';
const notConfirmed = 'An authenticator is set up, but no authenticator is confirmed for sensitive actions.';

async function openPreferences(session) {
  await session.execute('location.search = "?tab=Preferences"');
  await scrollToElement(session, security);
}

test('a first authenticator left unsaved by a sign-out is finished with a new code after signing in', { timeout: 180_000 }, async () => {
  const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
  const { now: start } = await desktop.standIn.control('POST', 'clock', {});
  // The second code must be of a later step than the first: the stand-in takes a code only once.
  await desktop.standIn.control('POST', 'clock', { now: start - kStepSeconds });
  const { session } = await desktop.launch();
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');

  await openPreferences(session);
  await clickButton(session, 'Set up an authenticator');
  await typeInto(session, 'Name', 'Phone');
  await clickButton(session, 'Continue', { within: dialog });
  await untilText(session, 'Scan this code with your authenticator app');
  await untilField(session);
  const phoneKey = await shownSetupKey(session);
  await desktop.standIn.control('POST', 'faults', { route: '/functions/v1/api', action: 'mfa_trust_commit',
    status: 503, body: {} });
  await enterCode(session, await currentCode(desktop.standIn, phoneKey));
  await clickButton(session, 'Verify and finish setup');
  await untilText(session, 'Retry saving authenticator');
  await scrollToElement(session, '//*[contains(@class, "security-commit")]');
  await desktop.screenshot(join(artifacts, 'authenticator-resume-unsaved.png'));

  await clickButton(session, 'Account preferences');
  await until('the tab\'s requests answered', async () =>
    (await desktop.standIn.log()).every((entry) => entry.outcome !== 'pending'));
  await clickButton(session, 'Sign out');
  await untilText(session, 'One account, both sides.');
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');

  await openPreferences(session);
  await untilText(session, 'The setup of Phone was not finished');
  await untilText(session, notConfirmed);
  await untilField(session);
  await scrollToElement(session, '//*[contains(@class, "security-resume")]');
  await untilStill(session);
  await desktop.screenshot(join(artifacts, 'authenticator-resume-offered.png'));
  await desktop.standIn.control('POST', 'clock', { now: start });
  await enterCode(session, await currentCode(desktop.standIn, phoneKey));
  await clickButton(session, 'Verify and save authenticator');
  await untilText(session, 'Authenticator saved. Sensitive actions will ask for your code when the service requires it.');
  await until('Phone listed and trusted', async () =>
    JSON.stringify(await listedFactors(session, 'Authenticators')) === JSON.stringify(['Phone: Ready for sensitive actions']));
  await scrollToElement(session, security);
  await desktop.screenshot(join(artifacts, 'authenticator-resume-saved.png'));
  assert.equal(await session.execute(`
    return document.querySelector('[aria-label="Security"]').textContent.includes(arguments[0]);`, notConfirmed), false);
  assert.equal(await session.execute('return document.querySelector(".security-resume") === null'), true);

  // At the service: Phone verified and trusted; the first commit refused, the second saved it.
  const other = await desktop.standIn.control('POST', 'session', { user_id: userId });
  const status = await asOtherClient(desktop.standIn, 'POST', '/functions/v1/api', other.access_token,
    { action: 'security_status', payload: {} });
  assert.equal(status.factor_trust.trusted_factors.length, 1);
  const commits = (await desktop.standIn.log()).filter((entry) => entry.action === 'mfa_trust_commit').map((entry) => entry.status);
  assert.deepEqual(commits, [503, 200]);
});
