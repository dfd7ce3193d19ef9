// The pages' words for the computer the program runs on, in the real program: signed in and with
// ads resumed from the status menu (so this computer is registered), Overview and Preferences
// name this computer and the desktop app, never the Mac, and the search shows "Ctrl K". The
// device row keeps the label and platform the backend gives ("My Mac", "macOS") and marks this
// computer's own row.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, scrollToElement, signInWithGoogle, untilStill, untilText }
  from './page.mjs';
import { until } from './processes.mjs';

const namesTheMac = /\bMac\b|macOS|⌘/;

let desktop;
let session;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

// Brings the element to the middle of the view once the page is idle and still.
async function screenshotAt(xpath) {
  await until('the page idle', () => session.findElement('xpath', '//main[not(@aria-busy)]')
    .catch(() => null));
  await scrollToElement(session, xpath);
  await untilStill(session);
}

test('Overview and Preferences name this computer, the desktop app and Ctrl K', { timeout: 120_000 }, async () => {
  await desktop.standIn.control('POST', 'seed');
  ({ session } = await desktop.launch());
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');
  await desktop.statusMenu.activate('Resume ads');
  await untilText(session, 'Ads enabled');

  const overview = await untilText(session, 'Ctrl K');
  assert.doesNotMatch(overview, namesTheMac);
  await screenshotAt("//*[text()='Choose how ads appear on this computer.']");
  await desktop.screenshot(join(artifacts, 'computer-words-overview.png'));

  await clickButton(session, 'Account preferences');
  await untilText(session, 'My Mac\nmacOS · This computer');
  // The device row is the backend's own value (the label and platform registration sent), shown
  // as it comes; the session's label names this system, once the sessions have loaded.
  const preferences = await untilText(session, 'orvane on Linux');
  assert.match(preferences, /Ads resume when your computer is awake and unlocked/);
  const ours = preferences.replace('My Mac\nmacOS · This computer', '');
  assert.doesNotMatch(ours, namesTheMac);
  await screenshotAt("//td[contains(., 'This computer')]");
  await desktop.screenshot(join(artifacts, 'computer-words-preferences.png'));
});
