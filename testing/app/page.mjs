// The workspace page as the scenarios use it: its visible text, its buttons by their label,
// and its command bridge for what the page offers no control for yet.
import { until } from './processes.mjs';

export function pageText(session) {
  return session.execute('return document.body.innerText');
}

// Waits until the page's visible text includes `text`; the text then.
export function untilText(session, text, timeoutMs = 30_000) {
  return until(`"${text}" on the page`, async () => {
    const shown = await pageText(session).catch(() => '');
    return shown.includes(text) ? shown : null;
  }, { timeoutMs });
}

// Clicks the enabled button with that label, as a person would (a WebDriver element click).
export async function clickButton(session, label) {
  const xpath = `//button[normalize-space()=${JSON.stringify(label)} and not(@disabled)]`;
  const button = await until(`the "${label}" button`, () =>
    session.findElement('xpath', xpath).catch(() => null));
  await session.click(button);
}

// A command of the page's bridge, answered as { ok } or { error }.
export function invoke(session, command, args = {}) {
  return session.execute(`
    const bridge = window.__ORVANE_BRIDGE__;
    return window.webkit.messageHandlers.orvane.postMessage(
      { key: bridge.key, command: arguments[0], args: arguments[1] });`, command, args);
}
