// The workspace page as the scenarios use it: its visible text, its buttons by their label,
// its lists, and its command bridge for what the page offers no control for.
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

// The first element the XPath finds, once there is one.
function untilElement(session, what, xpath) {
  return until(what, () => session.findElement('xpath', xpath).catch(() => null));
}

// What a wait for a button that never came to be enabled saw in the end: the buttons with that
// label (each disabled or not) and the page's text, for a failure told elsewhere.
async function buttonsNow(session, label, within) {
  const quoted = JSON.stringify(label);
  const all = `${within}//button[normalize-space()=${quoted} or @aria-label=${quoted}]`;
  const states = await session.execute(`
    const found = document.evaluate(arguments[0], document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    return Array.from({ length: found.snapshotLength }, (_, i) => found.snapshotItem(i).disabled);`, all)
    .catch(() => null);
  const text = (await pageText(session).catch(() => '')).replace(/\s+/g, ' ').slice(0, 4000);
  const buttons = states ? states.map((disabled) => (disabled ? 'disabled' : 'enabled')).join(', ') : 'unknown';
  return `such buttons: [${buttons}]; the page read: ${text}`;
}

// Clicks the enabled button with that text or accessible label (an icon button, a tab of the
// sidebar), as a person would (a WebDriver element click); `within` (an XPath) narrows the
// search to a part of the page, an open dialog say.
export async function clickButton(session, label, { within = '' } = {}) {
  const quoted = JSON.stringify(label);
  const xpath = `${within}//button[(normalize-space()=${quoted} or @aria-label=${quoted}) and ` +
    'not(@disabled)]';
  const what = `the "${label}" button`;
  await untilElement(session, what, xpath).catch(async (e) => {
    throw new Error(`${e.message}; ${await buttonsNow(session, label, within)}`);
  });
  // A person brings the button into view first, clear of the sticky header.
  await scrollToElement(session, xpath);
  await untilStill(session);
  // Found again: the page may have drawn the button anew while it moved.
  await session.click(await untilElement(session, what, xpath));
}

// A tab's blocks slide into place when it opens; a click aimed at a button that is still moving
// lands beside it and is lost. Waits until no animation with an end is running.
export function untilStill(session) {
  return until('the page to stop moving', () => session.execute(`
    return document.getAnimations().every((animation) =>
      animation.playState !== 'running' || animation.effect?.getComputedTiming().endTime === Infinity);
  `).catch(() => false));
}

// Starts Google sign-in from the sign-in panel as a person would. A click that lands while the
// panel is still settling is now and then lost (no sign-in starts), so it is made again while
// the panel still offers the button and shows no running sign-in.
export async function signInWithGoogle(session) {
  await untilText(session, 'One account, both sides.');
  const offered = `//button[normalize-space()='Continue with Google' and not(@disabled)]`;
  for (let attempt = 1; ; attempt += 1) {
    await clickButton(session, 'Continue with Google');
    try {
      await until('the sign-in to start', async () => {
        const text = await pageText(session).catch(() => '');
        if (text.includes('Cancel sign-in')) return true;
        return !(await session.findElement('xpath', offered).catch(() => null));
      }, { timeoutMs: 10_000 });
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// Types `text` into the enabled field whose label starts with `label`, as a person does: the
// field takes the focus, what it holds is selected and deleted, and the text is typed key by key.
export async function typeInto(session, label, text) {
  const xpath = `//*[@id=(//label[starts-with(normalize-space(), ${JSON.stringify(label)})]/@for)` +
    ' and not(@disabled)]';
  const field = await untilElement(session, `the "${label}" field`, xpath);
  await untilStill(session);
  // One call each: WebKit's driver types nothing after a Backspace sent with the keys before it.
  await session.sendKeys(field, '\uE009a\uE000');
  await session.sendKeys(field, '\uE003');
  await session.sendKeys(field, text);
}

// Chooses the option with that text in the enabled list labelled `label` (its accessible label,
// or the text of its label element). The choice is made on
// the list itself, with the change event a person's choice fires: WebKit's automation click on
// an option now and then selects it without firing that event, and the page never hears of it.
export async function chooseOption(session, label, option) {
  const xpath = '//main[not(@aria-busy)]' +
    `//select[(@aria-label=${JSON.stringify(label)} or @id=//label[normalize-space()=${JSON.stringify(label)}]/@for)` +
    ' and not(@disabled)]' +
    `/option[normalize-space()=${JSON.stringify(option)}]`;
  const element = await untilElement(session, `"${option}" in "${label}"`, xpath);
  await session.execute(`
    const option = arguments[0];
    const list = option.parentElement;
    list.focus();
    list.value = option.value;
    list.dispatchEvent(new Event('change', { bubbles: true }));`,
  { 'element-6066-11e4-a52e-4f735466cecf': element });
}

// Scrolls the first element the XPath finds to the middle of the view, for a screenshot of it,
// once there is one: the page may be drawing it anew (a button briefly disabled, a list reloaded)
// just after it was found.
export function scrollToElement(session, xpath) {
  return until(`${xpath} to scroll to`, () => session.execute(`
    const found = document.evaluate(arguments[0], document, null,
      XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    found?.scrollIntoView({ block: 'center' });
    return Boolean(found);`, xpath));
}

// A command of the page's bridge, answered as { ok } or { error }.
export function invoke(session, command, args = {}) {
  return session.execute(`
    const bridge = window.__ORVANE_BRIDGE__;
    return window.webkit.messageHandlers.orvane.postMessage(
      { key: bridge.key, command: arguments[0], args: arguments[1] });`, command, args);
}

// Keeps every text the element that `selector` finds shows from now on, for a line that changes
// faster than a poll reads it; `shownTexts` gives them in order.
export function keepTexts(session, selector) {
  return session.execute(`
    const selector = arguments[0];
    window.__keptTexts = [];
    new MutationObserver(() => {
      const text = document.querySelector(selector)?.textContent;
      if (text && window.__keptTexts.at(-1) !== text) window.__keptTexts.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`, selector);
}

export function shownTexts(session) {
  return session.execute('return window.__keptTexts');
}
