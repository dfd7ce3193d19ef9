// A restart while ads are enabled: "Quit" from the status menu after a card was recorded; the
// next start restores the saved enabled choice once the account is verified, and shows a card
// again (after the display interval since the last one).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Desktop } from './desktop.mjs';
import { chooseOption, clickButton, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
});
after(() => desktop?.stop());

const shownCards = () =>
  desktop.log().split('\n').filter((line) => line.includes('native placement visible')).length;

test('quit while enabled, start again: enabled after verification, a card again',
  { timeout: 180_000 }, async () => {
    await desktop.standIn.control('POST', 'seed');
    await desktop.standIn.control('POST', 'display',
      { completed_at_sequence: 2, display_lease_seconds: 5, lease_seconds: 5 });
    const stopPointer = desktop.usePointer();
    try {
      const first = await desktop.launch();
      await signInWithGoogle(first.session);
      await untilText(first.session, 'TEST MODE');
      await clickButton(first.session, 'Account preferences');
      await chooseOption(first.session, 'Display style', 'Notification card');
      await until('the saved display style', () => desktop.savedRecord()?.preferences.mode === 'card');
      await desktop.statusMenu.activate('Resume ads');
      await until('the first display recorded', () =>
        desktop.log().includes('display completed and recorded once'), { timeoutMs: 60_000 });
      await desktop.statusMenu.activate('Quit');
      assert.equal(await first.exited(), 0, desktop.helperLog('webdriver'));

      const saved = desktop.savedRecord();
      assert.equal(saved.preferences.enabled, true);
      assert.equal(saved.preferences.mode, 'card');
      assert.ok(saved.last_ad_shown_at_ms > 0);
      assert.equal(await desktop.keychain.count(), 1);

      const second = await desktop.launch();
      await until('the saved choice restored', () => desktop.log()
        .includes('saved enabled choice restored after account verification'));
      await untilText(second.session, 'Ads enabled');
      await until('a card again', () => shownCards() === 2, { timeoutMs: 90_000 });
    } finally {
      stopPointer();
    }
    const actions = (await desktop.standIn.log('/functions/v1/api')).map((e) => e.action);
    const restart = actions.lastIndexOf('me');
    assert.ok(restart > actions.indexOf('heartbeat') && restart < actions.lastIndexOf('reserve'),
      actions.join(' '));
    assert.equal(desktop.savedRecord().preferences.enabled, true);
  });
