// Time-based one-time passwords as authenticator apps make them (RFC 6238 over RFC 4226):
// HMAC-SHA-1, 30-second steps from the epoch, six digits. Secrets travel as RFC 4648 Base32
// without padding, as the otpauth URI carries them.
import { createHmac } from 'node:crypto';

export const kStepSeconds = 30;
const kDigits = 6;
const kAlphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';

export function base32Encode(bytes) {
  let bits = 0;
  let value = 0;
  let out = '';
  for (const byte of bytes) {
    value = (value << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += kAlphabet[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += kAlphabet[(value << (5 - bits)) & 31];
  return out;
}

export function base32Decode(text) {
  let bits = 0;
  let value = 0;
  const out = [];
  for (const char of text.toUpperCase()) {
    const index = kAlphabet.indexOf(char);
    if (index < 0) throw new Error('not a Base32 secret');
    value = (value << 5) | index;
    bits += 5;
    if (bits >= 8) {
      out.push((value >>> (bits - 8)) & 255);
      bits -= 8;
    }
  }
  return Buffer.from(out);
}

// The code of the step holding `seconds` (seconds since the epoch).
export function totpCode(secretBytes, seconds) {
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(seconds / kStepSeconds)));
  const digest = createHmac('sha1', secretBytes).update(counter).digest();
  const offset = digest[digest.length - 1] & 15;
  const number = digest.readUInt32BE(offset) & 0x7fffffff;
  return String(number % 10 ** kDigits).padStart(kDigits, '0');
}
