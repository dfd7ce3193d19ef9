// The account export through the real save panel: from the Support tab the program collects the
// seeded account's records from the stand-in, the GTK file chooser opens, and the test answers it
// as a person would with the keyboard (xdotool: type the path, Enter). The saved file is read back
// as the "orvane-account-v1" document; a cancelled panel says so and writes nothing; a name of
// 255 bytes saves. "Quit" from the status menu then ends the program cleanly, the panel's
// leftovers included.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, signInWithGoogle, untilText } from './page.mjs';
import { answerPanel, saveTo, xdotool } from './save_panel.mjs';

const kPanelTitle = '^Save account records$';

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

test('the seeded account exported through the save panel, and a cancelled export', { timeout: 300_000 }, async () => {
  const { user_id: userId, email } = await desktop.standIn.control('POST', 'seed');
  const app = await desktop.launch();
  const { session } = app;
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE', 120_000);
  await clickButton(session, 'Support');
  await untilText(session, 'Export account records');

  const saved = join(desktop.root, 'exports', 'records.json');
  mkdirSync(join(desktop.root, 'exports'));
  await clickButton(session, 'Export account records');
  await saveTo(desktop, kPanelTitle, saved,
    { shown: () => desktop.screenshot(join(artifacts, 'account-export-panel.png')) });
  await untilText(session, 'Account export saved.');
  const document = JSON.parse(readFileSync(saved, 'utf8'));
  assert.equal(document.format, 'orvane-account-v1');
  assert.equal(document.user_id, userId);
  assert.equal(document.email, email);
  assert.equal(Object.keys(document.data).length, 17);
  assert.ok(document.data.displays.length > 0, 'the seeded displays are in the export');
  assert.equal(document.data.profile[0].role, 'recipient');

  const exports = (await desktop.standIn.log('/functions/v1/api')).filter((e) => e.action === 'account_export');
  assert.equal(exports.length, 17);

  // A name as long as the file system takes (255 bytes) is saved too, with nothing left beside it.
  const longest = `${'r'.repeat(250)}.json`;
  await clickButton(session, 'Export account records');
  await saveTo(desktop, kPanelTitle, join(desktop.root, 'exports', longest));
  await untilText(session, 'Account export saved.');
  assert.equal(JSON.parse(readFileSync(join(desktop.root, 'exports', longest), 'utf8')).user_id, userId);
  assert.deepEqual(readdirSync(join(desktop.root, 'exports')).sort(), ['records.json', longest].sort());

  await clickButton(session, 'Export account records');
  await answerPanel(desktop, kPanelTitle, () => xdotool(desktop, 'key', 'Escape'));
  await untilText(session, 'Export cancelled.');
  const written = readdirSync(desktop.root, { recursive: true }).filter((name) => String(name).endsWith('.json') &&
    String(name).includes('orvane-account'));
  assert.deepEqual(written, []);
  // The panel opens in the program's working directory, which is the test's.
  assert.equal(existsSync(join(process.cwd(), 'orvane-account.json')), false);
  assert.deepEqual(readFileSync(saved, 'utf8'), JSON.stringify(document, null, 2));

  await desktop.statusMenu.activate('Quit');
  assert.equal(await app.exited(), 0, desktop.helperLog('webdriver'));
});
