// A set-up whose Cancel is lost: the bind's answer is lost after the service bound the factor
// (the dialog rests on its retry), then Cancel's answer is lost after the service cancelled it.
// The dialog offers only Cancel again, with no retry of a set-up that may be cancelled already;
// that Cancel sends the same request, the dialog closes, and the unfinished factor is removed.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, pageText, scrollToElement, signInWithGoogle, typeInto, untilStill, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const dialog = '//dialog[@open]';
const cancelFailed = 'This setup could not be cancelled right now. Cancel again; the same request is sent.';

// The labels of the open dialog's buttons.
function dialogButtons(session) {
  return session.execute(`
    return [...document.querySelectorAll('dialog[open] button')].map((button) => button.textContent.trim());`);
}

test('a set-up whose Cancel was lost is only cancelled again, and then ends', { timeout: 150_000 }, async () => {
  await desktop.standIn.control('POST', 'seed');
  const { session } = await desktop.launch();
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');

  await session.execute('location.search = "?tab=Preferences"');
  await clickButton(session, 'Set up an authenticator');
  await typeInto(session, 'Name', 'Phone');
  await desktop.standIn.control('POST', 'faults', { route: '/functions/v1/api', action: 'mfa_trust_bind', commit_then_drop: true });
  await clickButton(session, 'Continue', { within: dialog });
  await untilText(session, 'Retry this setup or check its status');
  assert.deepEqual(await dialogButtons(session), ['Cancel', 'Check setup status', 'Retry setup']);

  await desktop.standIn.control('POST', 'faults', { route: '/functions/v1/api', action: 'mfa_trust_cancel', commit_then_drop: true });
  await clickButton(session, 'Cancel', { within: dialog });
  await untilText(session, cancelFailed);
  assert.deepEqual(await dialogButtons(session), ['Cancel']);
  assert.doesNotMatch(await pageText(session), /Retry this setup or check its status/);
  await untilStill(session);
  await desktop.screenshot(join(artifacts, 'authenticator-cancel-lost.png'));

  await clickButton(session, 'Cancel', { within: dialog });
  await until('the dialog closed', async () => !(await session.execute('return document.querySelector("dialog[open]") !== null')));
  // The Cancel removed Phone's unfinished factor too: the section is back where it started.
  await until('the setup button back, nothing unfinished', async () => {
    const text = await pageText(session);
    return text.includes('Set up an authenticator') && !text.includes('never finished');
  });
  await scrollToElement(session, '//*[@aria-label="Security"]');
  await desktop.screenshot(join(artifacts, 'authenticator-cancel-lost-ended.png'));

  // At the service: no factor left; one cancel request, sent twice (the lost one, then its
  // replay); the bind never retried.
  const log = await desktop.standIn.log();
  const removed = log.filter((entry) => entry.method === 'DELETE').map((entry) => entry.status);
  assert.deepEqual(removed, [200]);
  const cancels = log.filter((entry) => entry.action === 'mfa_trust_cancel');
  assert.ok(cancels.length >= 2, JSON.stringify(cancels.map((entry) => entry.status)));
  assert.equal(new Set(cancels.map((entry) => JSON.stringify(entry.payload))).size, 1);
  assert.equal(log.filter((entry) => entry.action === 'mfa_trust_bind').length, 1);
});
