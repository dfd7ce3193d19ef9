// The desktop's PNG acceptance rules, so that the stand-in refuses a creative image the desktop
// would never show: 8-bit RGBA, 1 to 512 pixels a side, 45 to 2,000,000 bytes, the IHDR chunk,
// one or more IDAT chunks and an IEND chunk that ends the file, every CRC correct.
import { crc32 } from './png.mjs';

const kSignature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

export function acceptablePng(bytes) {
  if (bytes.length < 45 || bytes.length > 2_000_000) return false;
  if (!bytes.subarray(0, 8).equals(kSignature)) return false;
  if (bytes.readUInt32BE(8) !== 13 || bytes.toString('latin1', 12, 16) !== 'IHDR') return false;
  if (crc32(bytes.subarray(12, 29)) !== bytes.readUInt32BE(29)) return false;
  const [width, height] = [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
  if (width < 1 || width > 512 || height < 1 || height > 512) return false;
  if (!bytes.subarray(24, 29).equals(Buffer.from([8, 6, 0, 0, 0]))) return false;
  let offset = 33;
  let idat = false;
  let iend = false;
  while (!iend && offset < bytes.length) {
    const remaining = bytes.length - offset;
    if (remaining < 12) return false;
    const length = bytes.readUInt32BE(offset);
    if (length > remaining - 12) return false;
    if (crc32(bytes.subarray(offset + 4, offset + 8 + length)) !==
      bytes.readUInt32BE(offset + 8 + length)) return false;
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    if (type === 'IDAT') idat = true;
    else if (type === 'IEND' && length === 0 && idat && remaining === 12) iend = true;
    else return false;
    offset += length + 12;
  }
  return iend && offset === bytes.length;
}
