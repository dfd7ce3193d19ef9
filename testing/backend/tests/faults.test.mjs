// Scripted faults as a client meets them on the wire: a reply cut off under its full
// Content-Length ends its connection, so that no later exchange on it reads the difference.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { startStandIn } from './stand_in.mjs';

const kKey = 'stand-in-publishable-key';

// Everything the server sends on one connection, which makes a second request once the first
// reply has sent half its announced body (all a truncated reply sends).
async function twoRequestsOnOneConnection(port, request) {
  const socket = connect(port, '127.0.0.1');
  socket.setEncoding('latin1');
  socket.on('error', () => {});  // the second request written after the server closed
  const closed = new Promise((resolve) => socket.on('close', resolve));
  let received = '';
  let second = false;
  socket.on('data', (chunk) => {
    received += chunk;
    const end = received.indexOf('\r\n\r\n');
    const announced = /content-length: (\d+)/i.exec(received.slice(0, end));
    if (!second && end >= 0 && received.length - end - 4 >= Number(announced[1]) >> 1) {
      second = true;
      socket.write(request);
    }
  });
  socket.write(request);
  await closed;
  return received;
}

describe('faults', () => {
  let standIn;
  before(async () => {
    standIn = await startStandIn();
  });
  after(() => standIn.stop());

  test('a truncated reply sends half its body, then closes the connection', async () => {
    const session = await standIn.control('session', {});
    await standIn.control('faults', { route: '/functions/v1/api', action: 'me', truncated: true });
    const body = JSON.stringify({ action: 'me', payload: {} });
    const request = 'POST /functions/v1/api HTTP/1.1\r\nhost: 127.0.0.1\r\n' +
      `apikey: ${kKey}\r\nauthorization: Bearer ${session.access_token}\r\n` +
      `content-type: application/json\r\ncontent-length: ${body.length}\r\n\r\n${body}`;
    const received = await twoRequestsOnOneConnection(standIn.port, request);

    assert.equal(received.match(/HTTP\/1\.1 /g).length, 1, received);
    const [head, sent] = received.split('\r\n\r\n');
    const announced = Number(/content-length: (\d+)/i.exec(head)[1]);
    assert.equal(sent.length, announced >> 1);
    assert.ok(sent.length > 0);
  });
});
