// Where the page stands in the program's own web view, with the window as large as the screen
// (1440 x 900) and 760 px wide: the sticky header hides what scrolls under it (read from the
// screen's pixels, since a backdrop blur this view does not draw would show the text through)
// and a field that receives focus comes out from under it; refusals shown in the banner at the
// top come into view while the person is at the button far below, in the product's own words,
// with focus left on that button; after the Terms are agreed, the earlier refusal is gone, and
// after one more refusal from the service the campaign is created.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, pageText, signInWithGoogle, untilText } from './page.mjs';
import { until } from './processes.mjs';

const run = promisify(execFile);
const CANVAS = '25 24 22';

let desktop;
let session;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
  await desktop.standIn.control('POST', 'seed');
  ({ session } = await desktop.launch());
  await signInWithGoogle(session);
  await untilText(session, 'TEST MODE');
  await clickButton(session, 'Campaigns');
  await untilText(session, 'A small ad. A real audience.');
});
after(() => desktop?.stop());

// The window at the screen's top left, `width` by `height`, as a person sizes it.
async function sizeWindow(width, height) {
  await run('xdotool', ['search', '--onlyvisible', '--name', '^orvane$', 'windowmove', '0', '0',
    'windowsize', String(width), String(height)], { env: desktop.env });
  await until(`a ${width} px wide page`, () =>
    session.execute('return window.innerWidth === arguments[0]', width));
}

// The control that the label with this text names.
function control(label) {
  return session.findElement('xpath',
    `//*[@id=//label[normalize-space()=${JSON.stringify(label)}]/@for]`);
}

// Clicks into the field, empties it and types into it, key by key. A click while the tab's
// blocks still slide into place is refused, and made again.
async function typeInto(label, text) {
  const field = await control(label);
  await until(`a click into "${label}"`, () => session.click(field).then(() => true, () => false));
  await session.command('POST', `/element/${field}/clear`, {});
  await session.command('POST', `/element/${field}/value`, { text });
}

// The Tab key, pressed wherever focus is (no element is scrolled to first).
function pressTab() {
  return session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
    actions: [{ type: 'keyDown', value: '\uE004' }, { type: 'keyUp', value: '\uE004' }] }] });
}

// Where the element that `selector` finds (with `text`, if given) lies against the header and
// the window, in the page's pixels.
function placement(selector, text = '') {
  return session.execute(`
    const [selector, text] = arguments;
    const element = [...document.querySelectorAll(selector)]
      .find((e) => e.textContent.includes(text));
    if (!element) return null;
    const box = element.getBoundingClientRect();
    const header = document.querySelector('.workspace-header').getBoundingClientRect();
    return { top: box.top, bottom: box.bottom, headerBottom: header.bottom,
      windowHeight: window.innerHeight, inView: box.top >= header.bottom - 0.5 &&
        box.bottom <= window.innerHeight + 0.5 };`, selector, text);
}

// The label of the element that has focus.
function focused() {
  return session.execute('return document.activeElement?.textContent ?? null');
}

for (const [width, height] of [[1440, 900], [760, 900]]) {
  test(`at ${width} x ${height} the header hides what scrolls under it and clears a focused field`,
    { timeout: 120_000 }, async () => {
      await sizeWindow(width, height);
      // The first panel scrolled up under the header; a free stretch of the header over it,
      // in screen pixels.
      const area = await session.execute(`
        const panel = document.querySelector('.page-content .panel');
        window.scrollBy(0, panel.getBoundingClientRect().top);
        const header = document.querySelector('.workspace-header').getBoundingClientRect();
        const search = document.querySelector('.workspace-search').getBoundingClientRect();
        const meta = document.querySelector('.header-meta').getBoundingClientRect();
        const right = meta.width > 0 ? meta.left : header.right;
        const x = search.right + 12;
        const y = header.top + 6;
        const under = document.elementsFromPoint(x + 1, y + 1).some((e) => e === panel);
        return { x: window.screenX + x, y: window.screenY + y, width: right - 12 - x,
          height: header.height - 12, under };`);
      assert.ok(area.under && area.width > 20, JSON.stringify(area));
      const colours = await desktop.screenshot(join(artifacts, `workspace-header-${width}.png`),
        [area.x, area.y, Math.floor(area.width), Math.floor(area.height)]);
      assert.equal(colours, CANVAS, `the header's colours over a panel: ${colours}`);

      // Focus on the field before "Destination URL", then the page scrolled until that field is
      // half under the header (as a person turning the wheel); Tab moves on to it.
      await session.execute(`document.getElementById([...document.querySelectorAll('label')]
        .find((l) => l.textContent === 'Offer details').htmlFor).focus();`);
      const hidden = await session.execute(`
        const header = document.querySelector('.workspace-header').getBoundingClientRect();
        const label = [...document.querySelectorAll('label')]
          .find((l) => l.textContent === 'Destination URL');
        const field = document.getElementById(label.htmlFor);
        window.scrollBy(0, field.getBoundingClientRect().top - header.bottom + 20);
        return field.getBoundingClientRect().top - header.bottom;`);
      assert.ok(hidden < 0, `the field starts ${hidden} px below the header`);
      await pressTab();
      await until('the focused field below the header', async () =>
        (await session.execute('return document.activeElement?.type')) === 'url' &&
        (await placement('input[type=url]'))?.inView);
      await desktop.screenshot(join(artifacts, `workspace-focus-${width}.png`));
    });
}

test('refusals come into view at the button, and the Terms agreed clear the last one',
  { timeout: 180_000 }, async () => {
    await sizeWindow(1440, 900);
    for (const [address, name] of [['http://localhost', 'localhost'],
      ['javascript:alert(1)', 'script']]) {
      await typeInto('Destination URL', address);
      await clickButton(session, 'Create campaign');
      await untilText(session, 'Use a public HTTPS website.');
      const banner = await placement('.page-content > .error', 'Use a public HTTPS website.');
      assert.ok(banner.inView, `the refusal for ${address}: ${JSON.stringify(banner)}`);
      assert.equal(await focused(), 'Create campaign');
      await desktop.screenshot(join(artifacts, `workspace-refusal-${name}.png`));
      await clickButton(session, 'Dismiss error');
    }

    // An SVG saved as .png, which the view cannot decode.
    await session.execute(`
      const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"/>';
      const label = [...document.querySelectorAll('label')]
        .find((l) => l.textContent === 'Logo or image');
      const input = document.getElementById(label.htmlFor);
      const files = new DataTransfer();
      files.items.add(new File([svg], 'logo.png', { type: 'image/png' }));
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));`);
    await untilText(session, 'Choose a PNG, JPEG or WebP up to 5 MB.');
    const picture = await placement('.page-content > .error', 'Choose a PNG, JPEG or WebP');
    assert.ok(picture.inView, JSON.stringify(picture));
    assert.doesNotMatch(await pageText(session), /decode/i);
    await desktop.screenshot(join(artifacts, 'workspace-refusal-picture.png'));
    await clickButton(session, 'Dismiss error');

    // Creating the campaign asks for the Terms first; agreeing clears that refusal.
    await desktop.standIn.control('POST', 'policy',
      { version: '2026.1', enforced: true, actions: ['create_campaign'] });
    await typeInto('Destination URL', 'https://bakery.example.com');
    await clickButton(session, 'Create campaign');
    await untilText(session, 'I have read and agree to the Terms and Privacy Policy');
    await session.click(await session.findElement('xpath', '//dialog//input[@type="checkbox"]'));
    await clickButton(session, 'Agree');
    await untilText(session, 'Agreement recorded. You can continue your task.');
    await until('the agreement in view', async () =>
      (await placement('.page-content > .success-note', 'Agreement recorded.'))?.inView);
    assert.equal(await focused(), 'Create campaign');
    assert.doesNotMatch(await pageText(session), /need your review first/);
    await desktop.screenshot(join(artifacts, 'workspace-agreement.png'));

    // A refusal the service answers after a while: the button, disabled meanwhile, keeps focus.
    await desktop.standIn.control('POST', 'actions/queue',
      { action: 'create_campaign', status: 409, body: { error: 'campaign_limit' } });
    await clickButton(session, 'Create campaign');
    await untilText(session, 'You have 100 active campaigns.');
    await until('the refusal in view', async () =>
      (await placement('.page-content > .error', 'You have 100 active campaigns.'))?.inView);
    assert.equal(await focused(), 'Create campaign');
    await clickButton(session, 'Dismiss error');
    await clickButton(session, 'Create campaign');
    await untilText(session, 'created');
    assert.match(await pageText(session),
      /(Campaign created for review|Promo campaign created)\./);
  });
