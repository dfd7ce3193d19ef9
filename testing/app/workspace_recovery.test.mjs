// A start whose account reply fails shows "Workspace recovery"; its retry opens the workspace
// without a restart.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, signInWithGoogle, untilText } from './page.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

test('workspace recovery at start, and its retry', { timeout: 150_000 }, async () => {
  await desktop.standIn.control('POST', 'seed');
  const first = await desktop.launch();
  await signInWithGoogle(first.session);
  await untilText(first.session, 'TEST MODE');
  await desktop.statusMenu.activate('Quit');
  assert.equal(await first.exited(), 0);

  await desktop.standIn.control('POST', 'faults', { route: '/functions/v1/api', action: 'me',
    status: 503, body: { error: 'service_unavailable' } });
  const { session } = await desktop.launch();
  await untilText(session, 'Your workspace could not open.');
  await desktop.screenshot(join(artifacts, 'workspace-recovery.png'));
  await clickButton(session, 'Retry opening workspace');
  await untilText(session, 'TEST MODE', 60_000);
});
