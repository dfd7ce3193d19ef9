// A desktop whose Secret Service starts only after the program (a password manager's keyring
// started from autostart, say), with ads left enabled and a saved sign-in: the program opens
// at the sign-in panel with the reason, keeps the saved choice, and once the keyring runs uses
// the saved sign-in and restores delivery, without a new sign-in.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { pageText, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

const NO_KEYRING = 'No keyring service is running, so orvane cannot keep your sign-in. ' +
  "Start your desktop's keyring (for example GNOME Keyring) and try again.";

let desktop;
before(async () => {
  // A bus that cannot start a keyring on demand: the keyring runs only while the test starts it.
  desktop = await Desktop.start({ keyring: false });
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

test('a keyring that starts after the program: the saved sign-in is used and delivery restored',
  { timeout: 180_000 }, async () => {
    await desktop.startKeyring();
    await desktop.standIn.control('POST', 'seed');
    const first = await desktop.launch();
    await signInWithGoogle(first.session);
    await untilText(first.session, 'TEST MODE');
    await desktop.statusMenu.activate('Resume ads');
    await until('ads enabled', () => desktop.savedRecord()?.preferences.enabled === true);
    await desktop.statusMenu.activate('Quit');
    assert.equal(await first.exited(), 0, desktop.helperLog('webdriver'));
    const signInsOpened = desktop.browserOpened().length;
    await desktop.stopKeyring();

    const app = await desktop.launch();
    const { session } = app;
    await untilText(session, NO_KEYRING);
    await untilText(session, 'Continue with Google');
    assert.match(desktop.log(), /Keychain is unavailable; preserving saved preferences for retry/);
    assert.equal(desktop.savedRecord().preferences.enabled, true, 'the saved choice is kept');
    await desktop.screenshot(join(artifacts, 'late-keyring-before.png'));

    await desktop.startKeyring();
    await until('the saved choice restored', () =>
      desktop.log().includes('saved enabled choice restored after account verification'),
    { timeoutMs: 90_000 });
    await untilText(session, 'TEST MODE');
    const opened = await pageText(session);
    assert.match(opened, /Test account/);
    assert.match(opened, /Ads enabled/);
    assert.doesNotMatch(opened, /No keyring service/);
    assert.equal(desktop.browserOpened().length, signInsOpened, 'no new sign-in');
    assert.equal(desktop.savedRecord().preferences.enabled, true);
    await desktop.screenshot(join(artifacts, 'late-keyring-after.png'));

    await desktop.statusMenu.activate('Quit');
    assert.equal(await app.exited(), 0, desktop.helperLog('webdriver'));
  });
