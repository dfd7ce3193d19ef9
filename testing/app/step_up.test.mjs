// A first authenticator and a step-up, as a person meets them: Security on Preferences sets one
// up (the test is the authenticator app, making its codes from the setup key the page shows);
// once the stand-in's clock has moved past fresh_seconds, the account export answers
// "mfa_required", "Verify it's you" takes a new code, and the export asked for again goes
// through to the save panel. Each code entry first gets a mistyped code, and takes the right
// one after it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { kStepSeconds } from '../backend/totp.mjs';
import { artifacts } from './artifacts.mjs';
import { currentCode, enterCode, shownSetupKey, untilField, wrongCode } from './authenticator.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, signInWithGoogle, untilText } from './page.mjs';

const run = promisify(execFile);

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const wrongCodeText = 'That code is not correct. Enter the current six-digit code and try again.';
const exportsAnswered = async () => (await desktop.standIn.log('/functions/v1/api'))
  .filter((e) => e.action === 'account_export').map((e) => e.status);

test('a first authenticator set up, then a sensitive action stepped up for', { timeout: 150_000 }, async () => {
  await desktop.standIn.control('POST', 'seed');
  // The set-up's code is of a step before the program's time, so that the step-up's code, made
  // at the program's time, is another one: the stand-in takes a code only once.
  const { now: start } = await desktop.standIn.control('POST', 'clock', {});
  await desktop.standIn.control('POST', 'clock', { now: start - kStepSeconds });
  const { session } = await desktop.launch();
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');

  await session.execute('location.search = "?tab=Preferences"');
  await clickButton(session, 'Set up an authenticator');
  await clickButton(session, 'Continue');
  await untilText(session, 'Scan this code with your authenticator app');
  await untilField(session);
  const setupKey = await shownSetupKey(session);
  await desktop.screenshot(join(artifacts, 'step-up-setup.png'));
  await enterCode(session, await wrongCode(desktop.standIn, setupKey));
  await clickButton(session, 'Verify and finish setup');
  await untilText(session, wrongCodeText);
  await untilField(session);
  await desktop.screenshot(join(artifacts, 'step-up-setup-wrong-code.png'));
  await enterCode(session, await currentCode(desktop.standIn, setupKey));
  await clickButton(session, 'Verify and finish setup');
  await untilText(session, 'Authenticator saved. Sensitive actions will ask for your code when the service requires it.');
  await untilText(session, 'Ready for sensitive actions');

  // The stand-in's fresh_seconds is 900: the set-up's verification no longer counts.
  await desktop.standIn.control('POST', 'clock', { advance: 901 });

  await clickButton(session, 'Support');
  await clickButton(session, 'Export account records');
  await untilText(session, 'Confirm a six-digit code from your authenticator to continue with account export.');
  assert.deepEqual(await exportsAnswered(), [403]);
  await untilField(session);
  // The program holds the service's fresh_until to its own clock (at most fresh_seconds ahead),
  // so the stand-in's clock comes back to the program's time before the code is checked.
  await desktop.standIn.control('POST', 'clock', { now: Math.floor(Date.now() / 1000) });
  await enterCode(session, await wrongCode(desktop.standIn, setupKey));
  await clickButton(session, 'Verify code');
  await untilText(session, wrongCodeText);
  await untilField(session);
  await desktop.screenshot(join(artifacts, 'step-up-wrong-code.png'));
  await enterCode(session, await currentCode(desktop.standIn, setupKey));
  await desktop.screenshot(join(artifacts, 'step-up-dialog.png'));
  await clickButton(session, 'Verify code');
  await untilText(session, 'Verification complete for account export.');
  await desktop.screenshot(join(artifacts, 'step-up-verified.png'));
  assert.deepEqual(await exportsAnswered(), [403], 'nothing is resent by the dialog');
  await clickButton(session, 'Back to account export');

  await clickButton(session, 'Export account records');
  const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name',
    '^Save account records$'], { env: desktop.env });
  const answered = await exportsAnswered();
  assert.equal(answered[0], 403);
  assert.equal(answered.length, 1 + 17);
  assert.ok(answered.slice(1).every((status) => status === 200), JSON.stringify(answered));
  const panel = stdout.trim().split('\n').at(-1);
  await run('xdotool', ['windowfocus', '--sync', panel], { env: desktop.env });
  await run('xdotool', ['key', 'Escape'], { env: desktop.env });
  await untilText(session, 'Export cancelled.');
});
