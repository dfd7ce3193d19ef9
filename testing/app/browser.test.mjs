// The person's browser on the program's own path: the page asks for Google sign-in through the
// command bridge, the program opens the stand-in's authorisation page with GIO's default https
// handler (the test browser), the browser follows the redirect to the program's loopback
// listener, and the program trades the code for a session.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Desktop } from './desktop.mjs';
import { until } from './processes.mjs';

let desktop;
before(async () => {
  desktop = await Desktop.start();
});
after(() => desktop?.stop());

test('Google sign-in through the default browser and the loopback listener', async () => {
  const { session } = await desktop.launch();
  await until('the page to load', () =>
    session.execute('return document.readyState === "complete"'));
  const answer = await session.execute(`
    const bridge = window.__ORVANE_BRIDGE__;
    return window.webkit.messageHandlers.orvane.postMessage(
      { key: bridge.key, command: 'google_sign_in', args: {} });`);
  assert.equal(answer.error, undefined, JSON.stringify(answer));

  assert.deepEqual(desktop.browserOpened(), [{ signed_in: 200 }]);
  const authorize = await desktop.standIn.log('/auth/v1/authorize');
  assert.deepEqual(authorize.map((entry) => [entry.status, entry.redirect]), [[302, 'code']]);
  const grants = await desktop.standIn.log('/auth/v1/token');
  assert.deepEqual(grants.map((entry) => [entry.query.grant_type, entry.status]), [['pkce', 200]]);
});
