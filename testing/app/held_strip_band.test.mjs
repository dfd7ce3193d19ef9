// A strip displayed and held in the top panel's band, its lease renewed, and then the band
// removed (the panel set to hide itself): the strip is gone within two of the engine's passes
// and its lease is never renewed again; with the band back, the next strip shows there.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

// The strip stands at the right end of the 28-pixel band; a point of the band left of it shows
// the screen's own background.
const kStrip = [1420, 14];
const kBandOutsideStrip = [1000, 14];
const kTwoPassesMs = 1_000;

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

const shown = (what) => desktop.log().split('\n').filter((line) => line.includes(what)).length;
const leases = async () =>
  (await desktop.standIn.log('/functions/v1/api')).filter((e) => e.action === 'display_lease');

test('a held strip goes with its panel band, and its lease is not renewed', { timeout: 240_000 },
  async () => {
    await desktop.standIn.control('POST', 'seed');
    // The first heartbeat completes the display; the hold is renewed from 10 s on, every 2 s.
    await desktop.standIn.control('POST', 'display',
      { completed_at_sequence: 1, display_lease_seconds: 20, lease_seconds: 4 });
    const app = await desktop.launch();
    const { session } = app;
    await signInWithGoogle(session);
    await untilText(session, 'TEST MODE');

    const stopPointer = desktop.usePointer();
    try {
      await clickButton(session, 'Start receiving ads');
      await until('the display recorded', () => shown('display completed and recorded once') > 0,
        { timeoutMs: 90_000 });
      await until('the held strip renewed twice', async () => (await leases()).length >= 2,
        { timeoutMs: 60_000 });
      const background = await desktop.screenshot(join(artifacts, 'held-strip-in-band.png'),
        kBandOutsideStrip);
      const strip = await desktop.screenshot(join(artifacts, 'held-strip-in-band.png'), kStrip);
      assert.notEqual(strip, background, 'the held strip on the screen');
      const held = (await leases()).at(-1).payload.placement_id;

      const removed = Date.now();
      await desktop.setPanelBand(0);
      await until('the strip gone', async () => (await desktop.screenshot(
        join(artifacts, 'held-strip-band-gone.png'), kStrip)) === background, { everyMs: 50 });
      const goneMs = Date.now() - removed;
      const seenWhenGone = Math.max(0, ...(await desktop.standIn.log()).map((e) => e.seq));
      console.log(`[held-strip] gone ${goneMs} ms after the band went`);

      // The band back: the next display interval brings a strip to it again.
      const visibleBefore = shown('native placement visible');
      await desktop.setPanelBand(28);
      await until('the next strip', () => shown('native placement visible') > visibleBefore,
        { timeoutMs: 120_000 });
      await desktop.screenshot(join(artifacts, 'held-strip-band-back.png'));
      const renewedAfter = (await leases())
        .filter((e) => e.seq > seenWhenGone && e.payload.placement_id === held);
      assert.deepEqual(renewedAfter, [], 'no lease renewal once the band went');
      // Two passes and the main loop's turn, with room for a loaded machine's timers.
      assert.ok(goneMs < 3 * kTwoPassesMs, `the strip went ${goneMs} ms after the band`);
    } finally {
      stopPointer();
    }
    await desktop.statusMenu.activate('Quit');
    assert.equal(await app.exited(), 0, desktop.helperLog('webdriver'));
  });
