// The stand-in's own creatives, which the default "reserve" reply hands out in turn so that a
// person running the program against the stand-in sees ads: texts, a background colour and a
// PNG made here (a diagonal blend of two colours with a light disc), stored under the signed
// creatives path as stand-in/<name>.png; and the signed addresses of that path
// (routes/storage.mjs checks their tokens).
import { nowSeconds } from './clock.mjs';
import { encodeRgbaPng } from './png.mjs';
import { signJwt } from './tokens.mjs';

export const creativesPrefix = '/storage/v1/object/sign/creatives/';
const kSignedSeconds = 3600;

// The signed address of `name` under creatives/, from the route on, as the backend hands one
// out: its token names the object and is good for `expiresIn` seconds on the stand-in's clock.
export function signedCreativePath(name, expiresIn = kSignedSeconds) {
  const now = nowSeconds();
  return `${creativesPrefix}${name}?token=${signJwt({ url: `creatives/${name}`, iat: now,
    exp: now + expiresIn })}`;
}

const kWidth = 240;
const kHeight = 160;

const catalogue = [
  { id: '0b7d5a3e-4f1c-4d8e-9a61-2c3b5d7e9f01', name: 'coffee',
    headline: 'Fresh coffee, roasted this week', background: '#3B2A24',
    description: 'Small-batch beans, roasted on Mondays and sent the same week.',
    from: [120, 72, 48], to: [222, 170, 110], fit: 'cover' },
  { id: '5c2e8f14-7a9b-4c3d-8e6f-1a2b3c4d5e02', name: 'trail',
    headline: 'Weekend trail maps, free to print', background: '#E4F2E7',
    description: 'Printable maps of short walks near you, with parking and water points.',
    from: [46, 125, 80], to: [168, 214, 150], fit: 'fit' },
  { id: '9e4a1b7c-3d5f-4a2e-b6c8-7d9e0f1a2b03', name: 'studio',
    headline: 'A quiet studio for focused work', background: '#1F2A44',
    description: 'Desks by the day in a calm room, coffee included.',
    from: [60, 80, 160], to: [200, 120, 180], fit: 'cover' },
];

// The campaigns behind the creatives, whose offers a click on one of them opens.
export const standInCampaigns = catalogue.map(({ id, headline, description }) =>
  ({ id, headline, description }));

function blend(from, to, t) {
  return from.map((c, i) => Math.round(c + (to[i] - c) * t));
}

function artwork({ from, to }) {
  return encodeRgbaPng(kWidth, kHeight, (x, y) => {
    const colour = blend(from, to, (x / kWidth + y / kHeight) / 2);
    const dx = x - kWidth * 0.68;
    const dy = y - kHeight * 0.42;
    const inDisc = dx * dx + dy * dy < (kHeight * 0.28) ** 2;
    return [...(inDisc ? blend(colour, [255, 255, 255], 0.55) : colour), 255];
  });
}

const images = new Map(catalogue.map((c) => [`stand-in/${c.name}.png`, artwork(c)]));

// The PNG stored at `path` under the creatives path, if it is one of these.
export function standInImage(path) {
  return images.get(path);
}

// The creative of the `turn`th default reservation, its image on `origin`.
export function standInCreative(turn, origin) {
  const c = catalogue[turn % catalogue.length];
  return {
    id: c.id,
    headline: c.headline,
    background: c.background,
    image_url: origin + signedCreativePath(`stand-in/${c.name}.png`),
    image_fit: c.fit,
  };
}
