// A start while signed in with ads enabled and the backend out of reach: the page shows the
// restoring state alone (no failed start, no sign-in label, no view claiming delivery runs)
// until the backend answers; then the saved choice is restored and the workspace opens.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { keepTexts, pageText, shownTexts, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

const RESTORING = 'Restoring your saved sign-in before ads resume.';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

test('backend out of reach at a start with ads enabled: restoring, then the workspace',
  { timeout: 180_000 }, async () => {
    await desktop.standIn.control('POST', 'seed');
    const first = await desktop.launch();
    await signInWithGoogle(first.session);
    await untilText(first.session, 'TEST MODE');
    await desktop.statusMenu.activate('Resume ads');
    await until('ads enabled', () => desktop.savedRecord()?.preferences.enabled === true);
    await desktop.statusMenu.activate('Quit');
    assert.equal(await first.exited(), 0, desktop.helperLog('webdriver'));

    // The page's account load and the first three checks of the saved account find no backend:
    // the checks retry after 2, 4 and 8 s.
    for (let i = 0; i < 4; i += 1) {
      await desktop.standIn.control('POST', 'faults',
        { route: '/functions/v1/api', action: 'me', drop: true });
    }
    const app = await desktop.launch();
    const { session } = app;
    await untilText(session, RESTORING);
    await keepTexts(session, '[aria-label="Workspace recovery"]');
    const restoring = await pageText(session);
    for (const contradiction of ['Your workspace could not open.', 'The operation could not be completed.',
      'Sign in to your account', 'Ad delivery']) {
      assert.ok(!restoring.includes(contradiction), `"${contradiction}" beside the restoring state`);
    }
    assert.match(restoring, /Restoring your sign-in/);
    const controls = (await desktop.statusMenu.list()).map((item) => item.label);
    assert.ok(controls.includes('Pause ads'), JSON.stringify(controls));
    await desktop.screenshot(join(artifacts, 'restoring-offline.png'));

    await until('the saved choice restored', () =>
      desktop.log().includes('saved enabled choice restored after account verification'),
    { timeoutMs: 60_000 });
    await untilText(session, 'TEST MODE');
    const opened = await pageText(session);
    assert.match(opened, /Test account/);
    assert.match(opened, /Ads enabled/);
    assert.ok(!opened.includes(RESTORING));
    assert.deepEqual(await shownTexts(session), [], 'the failed start never showed');
    await desktop.screenshot(join(artifacts, 'restoring-offline-opened.png'));

    await desktop.statusMenu.activate('Quit');
    assert.equal(await app.exited(), 0, desktop.helperLog('webdriver'));
  });
