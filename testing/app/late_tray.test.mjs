// A desktop without a tray: in the menu-bar style the program waits for room, and the page's
// status line says so after "Start receiving ads" rather than claiming it is ready. The tray
// appears: the first strip shows beside it at once, the status item keeps its icon and offers the
// whole controls menu, whose "Pause ads" ends the strip.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, keepTexts, pageText, shownTexts, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

const MAKE_ROOM = 'Make room in your menu bar, or choose Notification card in Ad settings. ' +
  'Ads resume when the full ad is visible.';

let desktop;
before(async () => {
  desktop = await Desktop.start({ tray: false });
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

test('no tray: the wait for room is what the page says; a tray that appears offers the controls',
  { timeout: 150_000 }, async () => {
    await desktop.standIn.control('POST', 'seed');
    const app = await desktop.launch();
    const { session } = app;
    await signInWithGoogle(session);
    await untilText(session, 'TEST MODE');

    await keepTexts(session, '.overview-status');
    const stopPointer = desktop.usePointer();
    try {
      await clickButton(session, 'Start receiving ads');
      await until('the enable to finish', async () =>
        (await pageText(session)).includes('Pause ads') && desktop.savedRecord()?.preferences.enabled);
      await untilText(session, MAKE_ROOM);
      await until('the engine to wait for room', () =>
        desktop.log().includes('menu bar is hidden or crowded'));
      // Whatever order the reply and the engine's reason came in, the reason stands.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const status = await session.execute(
        'return document.querySelector(".overview-status").textContent');
      assert.equal(status, MAKE_ROOM, JSON.stringify(await shownTexts(session)));
      await session.execute(
        'document.querySelector(".overview-status").scrollIntoView({ block: "center" })');
      await desktop.screenshot(join(artifacts, 'late-tray-waiting.png'));

      await desktop.startTray();
      await until('the strip beside the tray', () =>
        desktop.log().includes('native placement visible'), { timeoutMs: 60_000 });
    } finally {
      stopPointer();
    }
    await desktop.screenshot(join(artifacts, 'late-tray-strip.png'));
    // The strip stands beside the tray's item, which keeps its icon for the tray to draw.
    const icon = await desktop.statusMenu.icon();
    assert.notEqual(icon.name, '', 'the tray draws nothing beside the strip');
    assert.ok(existsSync(join(icon.theme_path, `${icon.name}.png`)), JSON.stringify(icon));
    const items = await until('the status item', () => desktop.statusMenu.list().catch(() => null));
    assert.deepEqual(items.filter((item) => item.type !== 'separator')
      .map(({ label, enabled }) => ({ label, enabled })), [
      { label: 'Open orvane', enabled: true },
      { label: 'Pause ads', enabled: true },
      { label: 'Quit', enabled: true },
    ]);
    await desktop.statusMenu.activate('Pause ads');
    await untilText(session, 'Start receiving ads');
    assert.equal(desktop.savedRecord().preferences.enabled, false);
    await desktop.statusMenu.activate('Quit');
    assert.equal(await app.exited(), 0, desktop.helperLog('webdriver'));
  });
