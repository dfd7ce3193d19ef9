// A promo campaign from start to card: sign in, claim the launch credit on the Campaigns tab,
// create a campaign with a picture converted by the program's own web view, have the stand-in
// approve it, start it, and see the delivery engine show its creative as a card. With
// ORVANE_RECORD_CONVERTED set, the converted PNG is written to decoder-service/tests/converted/
// for the decoder's tests.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { artifacts } from './artifacts.mjs';
import { Desktop } from './desktop.mjs';
import { clickButton, invoke, signInWithGoogle, typeInto, untilText } from './page.mjs';
import { until } from './processes.mjs';

const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

let desktop;
before(async () => {
  desktop = await Desktop.start();
  mkdirSync(artifacts, { recursive: true });
});
after(() => desktop?.stop());

// Chooses a picture drawn and encoded by the web view in "Logo or image": an opaque 2000 x 1000
// JPEG ("photo.jpg"), or a 300 x 200 PNG whose top-left corner is transparent ("logo.png").
function choosePicture(session, name) {
  return session.executeAsync(`
    const [name, done] = arguments;
    const jpeg = name.endsWith('.jpg');
    const canvas = document.createElement('canvas');
    canvas.width = jpeg ? 2000 : 300;
    canvas.height = jpeg ? 1000 : 200;
    const context = canvas.getContext('2d');
    const gradient = context.createLinearGradient(0, 0, canvas.width, canvas.height);
    gradient.addColorStop(0, '#f39c12');
    gradient.addColorStop(1, '#8e44ad');
    context.fillStyle = gradient;
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (!jpeg) context.clearRect(0, 0, 8, 8);
    const type = jpeg ? 'image/jpeg' : 'image/png';
    canvas.toBlob((blob) => {
      const label = [...document.querySelectorAll('label')].find((l) => l.textContent === 'Logo or image');
      const input = document.getElementById(label.htmlFor);
      const files = new DataTransfer();
      files.items.add(new File([blob], name, { type }));
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      done(true);
    }, type, 0.9);`, name);
}

// What the fields with those labels hold, as the page shows them.
function fieldValues(session, labels) {
  return session.execute(`
    return arguments[0].map((text) => {
      const label = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith(text));
      return document.getElementById(label.htmlFor).value;
    });`, labels);
}

function record(name, png) {
  if (process.env.ORVANE_RECORD_CONVERTED) {
    writeFileSync(join(projectRoot, `decoder-service/tests/converted/webkit-${name}.png`), png);
  }
}

function pngFacts(png) {
  const data = [];
  for (let offset = 8; offset < png.length;) {
    const length = png.readUInt32BE(offset);
    if (png.toString('latin1', offset + 4, offset + 8) === 'IDAT') {
      data.push(png.subarray(offset + 8, offset + 8 + length));
    }
    offset += length + 12;
  }
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20), colourType: png[25],
    firstAlpha: inflateSync(Buffer.concat(data))[4] };
}

test('claim the credit, create a promo campaign with an image, approve, start, see its card',
  { timeout: 240_000 }, async () => {
    const { user_id: userId } = await desktop.standIn.control('POST', 'seed');
    await desktop.standIn.control('POST', 'display',
      { completed_at_sequence: 2, display_lease_seconds: 5, lease_seconds: 5 });

    const { session } = await desktop.launch();
    await signInWithGoogle(session);
    await untilText(session, 'TEST MODE');

    await clickButton(session, 'Campaigns');
    await untilText(session, 'A small ad. A real audience.');
    await clickButton(session, 'Claim €25.00 credit');
    await untilText(session, 'Credit claimed. Create your campaign below to use it.');
    await untilText(session, 'Credit claimed');

    await typeInto(session, 'Headline', 'Sourdough, baked at dawn');
    await typeInto(session, 'Destination URL', 'https://bakery.example.com');
    assert.deepEqual(await fieldValues(session, ['Headline', 'Destination URL']),
      ['Sourdough, baked at dawn', 'https://bakery.example.com']);
    await choosePicture(session, 'photo.jpg');
    await untilText(session, 'photo.jpg');
    await desktop.screenshot(join(artifacts, 'campaigns-form.png'));
    await clickButton(session, 'Create campaign');
    await untilText(session, 'Promo campaign created. Start it from the campaign list once it is approved.');

    const api = await desktop.standIn.log('/functions/v1/api');
    const upload = api.find((e) => e.action === 'upload_asset');
    const png = Buffer.from(upload.payload.png_base64, 'base64');
    assert.deepEqual(pngFacts(png), { width: 512, height: 256, colourType: 6, firstAlpha: 254 });
    record('photo', png);
    const created = api.find((e) => e.action === 'create_campaign');
    assert.equal(created.status, 200);
    assert.equal(created.payload.headline, 'Sourdough, baked at dawn', JSON.stringify(created.payload));

    const { campaigns: [approved] } = await desktop.standIn.control('POST', 'campaign/review',
      { user_id: userId, status: 'approved' });
    assert.equal(approved.funding_source, 'promo');
    await clickButton(session, 'Refresh campaigns');
    await untilText(session, 'Promo campaign');
    await clickButton(session, 'Start');
    await untilText(session, 'Running');
    await desktop.screenshot(join(artifacts, 'campaigns-list.png'));

    const chosen = await invoke(session, 'preferences_set', { preferences: { mode: 'card' } });
    assert.equal(chosen.error, undefined, JSON.stringify(chosen));
    const stopPointer = desktop.usePointer();
    try {
      await desktop.statusMenu.activate('Resume ads');
      await untilText(session, 'Ads enabled');
      await until('the card on the screen', () =>
        desktop.log().includes('native placement visible; independent heartbeats started'),
      { timeoutMs: 60_000 });
      await desktop.screenshot(join(artifacts, 'campaigns-card.png'));
    } finally {
      stopPointer();
    }
    // The stand-in hands out a running campaign before its own creatives, so the first
    // placement is this campaign's, and its image was fetched for it.
    const entries = await desktop.standIn.log();
    const reserve = entries.findIndex((e) => e.action === 'reserve');
    assert.ok(reserve >= 0 && entries.slice(reserve).some((e) =>
      e.route === '/storage/v1/object/sign/creatives/' && e.status === 200), 'the image fetched');

    // A second, paid campaign whose logo has a transparent corner, which stays transparent.
    await typeInto(session, 'Headline', 'Rye, on Saturdays');
    await typeInto(session, 'Destination URL', 'https://bakery.example.com/rye');
    await choosePicture(session, 'logo.png');
    await untilText(session, 'logo.png');
    await clickButton(session, 'Create campaign');
    await untilText(session, 'Campaign created for review. Add budget after the offer is approved.');
    const uploads = (await desktop.standIn.log('/functions/v1/api')).filter((e) => e.action === 'upload_asset');
    const logo = Buffer.from(uploads.at(-1).payload.png_base64, 'base64');
    assert.deepEqual(pngFacts(logo), { width: 300, height: 200, colourType: 6, firstAlpha: 0 });
    record('logo', logo);
  });
