// A desktop whose bus has no Secret Service and cannot start one. From an empty home the
// program opens at the sign-in panel, which says how to start a keyring; a Google sign-in then
// cannot be kept and says so, nobody being signed in; once a keyring runs, the same button signs
// in and the session is kept there.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { invoke, pageText, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

const NO_KEYRING = 'No keyring service is running, so orvane cannot keep your sign-in. ' +
  "Start your desktop's keyring (for example GNOME Keyring) and try again.";

let desktop;
before(async () => {
  desktop = await Desktop.start({ keyring: false });
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

test('no keyring service: sign-in is reached, refused with its reason, then kept once a keyring runs',
  { timeout: 150_000 }, async () => {
    await desktop.standIn.control('POST', 'seed');
    const app = await desktop.launch();
    const { session } = app;
    await untilText(session, 'One account, both sides.');
    await untilText(session, NO_KEYRING);
    assert.doesNotMatch(await pageText(session), /could not open/);
    // Not a keyring that holds nothing: one may still start.
    assert.match(desktop.log(), /Keychain is unavailable; preserving saved preferences for retry/);
    await desktop.screenshot(join(artifacts, 'no-keyring-sign-in.png'));

    await signInWithGoogle(session);
    await untilText(session, NO_KEYRING);
    await untilText(session, 'Continue with Google');
    await desktop.screenshot(join(artifacts, 'no-keyring-refused.png'));
    // The tokens went with the refusal: nobody is signed in, and each request reads the keyring
    // again.
    assert.deepEqual(await invoke(session, 'api_call', { action: 'me', payload: {} }),
      { error: NO_KEYRING });
    assert.doesNotMatch(desktop.log(), /session saved in Keychain/);

    await desktop.startKeyring();
    await signInWithGoogle(session);
    await untilText(session, 'TEST MODE');
    assert.doesNotMatch(await pageText(session), /No keyring service/);
    await until('the Keychain item', async () => await desktop.keychain.count() === 1);
    await desktop.screenshot(join(artifacts, 'no-keyring-then-signed-in.png'));

    await desktop.statusMenu.activate('Quit');
    assert.equal(await app.exited(), 0, desktop.helperLog('webdriver'));
  });
