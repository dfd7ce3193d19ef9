// The ways back a person meets: a start whose account reply fails shows "Workspace recovery",
// whose retry opens the workspace; a new Terms version held back an action and the Terms and
// Privacy dialog asks for it.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

test('workspace recovery at start, then the Terms dialog', { timeout: 150_000 }, async () => {
  await desktop.standIn.control('POST', 'seed');
  const first = await desktop.launch();
  await clickButton(first.session, 'Continue with Google');
  await untilText(first.session, 'TEST MODE');
  await desktop.statusMenu.activate('Quit');
  assert.equal(await first.exited(), 0);

  for (let i = 0; i < 3; i += 1) {
    await desktop.standIn.control('POST', 'faults', { route: '/functions/v1/api', action: 'me',
      status: 503, body: { error: 'service_unavailable' } });
  }
  const { session } = await desktop.launch();
  await untilText(session, 'Your workspace could not open.');
  await desktop.screenshot(join(artifacts, 'workspace-recovery.png'));
  await clickButton(session, 'Retry opening workspace');
  await untilText(session, 'TEST MODE', 60_000);

  await desktop.standIn.control('POST', 'policy', { version: '2026-12-01' });
  const stopPointer = desktop.usePointer();
  try {
    await desktop.statusMenu.activate('Resume ads');
    await untilText(session, 'Terms', 60_000);
    await until('the dialog', () => session.execute(
      'return !!document.querySelector("[role=dialog]")'), { timeoutMs: 60_000 });
    await desktop.screenshot(join(artifacts, 'terms-dialog.png'));
  } finally {
    stopPointer();
  }
  const refused = (await desktop.standIn.log('/functions/v1/api'))
    .filter((e) => e.status === 403 && e.action === 'reserve');
  assert.ok(refused.length >= 1);
});
