// The program started from an empty home under WebDriver: its page and command bridge answer
// in the driven view, the screen shows its window, the status menu is served over D-Bus as a
// panel sees it, and "Quit" from that menu ends the program cleanly.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { Desktop } from './desktop.mjs';
import { until } from './processes.mjs';
import { artifacts } from './artifacts.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
});
after(() => desktop?.stop());

test('an empty home: the page, the screen, the status menu and Quit', async () => {
  const app = await desktop.launch();
  const { session } = app;

  assert.equal(await session.title(), 'orvane');
  assert.equal(await session.url(), 'orvane://localhost/index.html');
  await until('the page to load', () =>
    session.execute('return document.readyState === "complete" && !!document.getElementById("root")'));
  // The driven view is the application's own: its command bridge answers, for a build
  // configured for the stand-in.
  const info = await session.execute(`
    const bridge = window.__ORVANE_BRIDGE__;
    return window.webkit.messageHandlers.orvane.postMessage(
      { key: bridge.key, command: 'app_info', args: {} });`);
  assert.equal(info.ok?.configured, true, JSON.stringify(info));
  assert.equal(info.ok.supabase_url, desktop.build.backend);

  // The first start made the data folder and said so in its log.
  await until('the engine to wait', () => desktop.log().includes('engine waiting: ads are paused'));
  assert.match(desktop.log(), /app started; ads are paused\n/);

  // The page's canvas shows in the margin between the sidebar and the page's panels once the
  // view has painted (a point the content never covers, however long the page grows).
  mkdirSync(artifacts, { recursive: true });
  const canvas = await session.execute('return getComputedStyle(document.body).backgroundColor');
  assert.equal(canvas, 'rgb(25, 24, 22)');
  await until('the page on the screen', async () =>
    await desktop.screenshot(join(artifacts, 'smoke-screen.png'), [456, 600]) === '25 24 22');

  const items = await until('the status item', async () => {
    const found = await desktop.statusMenu.list().catch(() => null);
    return found?.length ? found : null;
  });
  const shown = items.filter((item) => item.type !== 'separator')
    .map(({ label, enabled }) => ({ label, enabled }));
  assert.deepEqual(shown, [
    { label: 'Open orvane', enabled: true },
    { label: 'Resume ads', enabled: true },  // set-up titled it for paused delivery
    { label: 'Quit', enabled: true },
  ]);

  await desktop.statusMenu.activate('Open orvane');
  assert.equal(await session.execute('return document.visibilityState'), 'visible');

  await desktop.statusMenu.activate('Quit');
  assert.equal(await app.exited(), 0, desktop.helperLog('webdriver'));
});
