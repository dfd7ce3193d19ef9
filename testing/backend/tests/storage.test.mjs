// Creative images under the signed creatives path: served only to an address whose token the
// stand-in signed for that object and that has not expired, as the storage service serves them.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { encodeRgbaPng } from '../png.mjs';
import { startStandIn } from './stand_in.mjs';

const kPng = encodeRgbaPng(2, 2, () => [200, 10, 10, 255]);

describe('signed creative addresses', () => {
  let standIn;
  const base = () => `http://127.0.0.1:${standIn.port}`;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());
  beforeEach(async () => {
    await standIn.control('reset');
    await standIn.control('clock', { now: 1_900_000_000 });
    await fetch(`${base()}/__control/storage/creatives/c1/art.png`, { method: 'POST', body: kPng });
  });

  const sign = async (path, fields = {}) =>
    new URL((await standIn.control('storage/sign', { path, ...fields })).url);
  const get = async (address) => {
    const reply = await fetch(address);
    if (reply.status !== 200) return [reply.status, (await reply.json()).error];
    return [reply.status, Buffer.from(await reply.arrayBuffer())];
  };

  test('a signed address opens its object; a missing, wrong or foreign token does not', async () => {
    const signed = await sign('c1/art.png');
    assert.deepEqual(await get(signed), [200, kPng]);
    const withToken = (token) => {
      const address = new URL(signed);
      if (token === null) address.searchParams.delete('token');
      else address.searchParams.set('token', token);
      return address;
    };
    const [header, claims] = signed.searchParams.get('token').split('.');
    const foreign = (await sign('c1/other.png')).searchParams.get('token');
    const cases = [
      ['no token', null, 'InvalidRequest'],
      ['not a token', 'signed', 'InvalidJWT'],
      ['another signature', `${header}.${claims}.${Buffer.from('forged').toString('base64url')}`,
        'InvalidJWT'],
      ['the token of another object', foreign, 'InvalidSignature'],
    ];
    for (const [name, token, error] of cases) {
      assert.deepEqual(await get(withToken(token)), [400, error], name);
    }
    assert.deepEqual(await get(await sign('c1/none.png')), [404, 'not_found'],
      'a missing object at a signed address');
  });

  test('a token expires on the stand-in\'s clock; a newly signed address opens the object again', async () => {
    const signed = await sign('c1/art.png', { expires_in: 60 });
    await standIn.control('clock', { advance: 59 });
    assert.equal((await get(signed))[0], 200);
    await standIn.control('clock', { advance: 1 });
    assert.deepEqual(await get(signed), [400, 'InvalidJWT']);
    assert.deepEqual(await get(await sign('c1/art.png')), [200, kPng]);
  });

  test('the creatives that "reserve" hands out carry their signed address', async () => {
    const sam = await standIn.signIn();
    const { body } = await sam.call('reserve', {});
    const address = new URL(body.placement.creative.image_url);
    assert.match(address.pathname, /^\/storage\/v1\/object\/sign\/creatives\/stand-in\//);
    const [status, bytes] = await get(address);
    assert.equal(status, 200);
    assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
    address.searchParams.delete('token');
    assert.equal((await get(address))[0], 400);
  });
});
