// The PNG a creative must be for the desktop to show it: 8-bit RGBA, at most 512 pixels a side,
// at most 2,000,000 bytes, with the IHDR, IDAT and IEND chunks only. Browser encoders add other
// chunks (sRGB, gAMA, pHYs, iCCP, text), which the desktop refuses, so an encoded file keeps only
// those three before it is checked against the same rules the desktop applies.

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const MIN_LENGTH = 45;
export const MAX_PNG_BYTES = 2_000_000;
const MAX_SIDE = 512;

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function readU32(bytes: Uint8Array, offset: number): number {
  return new DataView(bytes.buffer, bytes.byteOffset + offset, 4).getUint32(0);
}

function chunkType(bytes: Uint8Array, offset: number): string {
  return String.fromCharCode(...bytes.subarray(offset + 4, offset + 8));
}

/** True when the file passes the desktop's acceptance rules. */
export function acceptablePng(bytes: Uint8Array): boolean {
  if (bytes.length < MIN_LENGTH || bytes.length > MAX_PNG_BYTES) return false;
  if (!SIGNATURE.every((value, i) => bytes[i] === value)) return false;
  if (readU32(bytes, 8) !== 13 || chunkType(bytes, 8) !== "IHDR") return false;
  if (crc32(bytes.subarray(12, 29)) !== readU32(bytes, 29)) return false;
  const [width, height] = [readU32(bytes, 16), readU32(bytes, 20)];
  if (width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE) return false;
  if (bytes[24] !== 8 || bytes[25] !== 6 || bytes[26] !== 0 || bytes[27] !== 0 || bytes[28] !== 0) return false;
  let offset = 33;
  let idatSeen = false;
  let iendSeen = false;
  while (!iendSeen && offset < bytes.length) {
    const remaining = bytes.length - offset;
    if (remaining < 12) return false;
    const length = readU32(bytes, offset);
    if (length > remaining - 12) return false;
    if (crc32(bytes.subarray(offset + 4, offset + 8 + length)) !== readU32(bytes, offset + 8 + length)) return false;
    const type = chunkType(bytes, offset);
    if (type === "IDAT") {
      if (iendSeen) return false;
      idatSeen = true;
    } else if (type === "IEND" && length === 0 && idatSeen && remaining === 12) {
      iendSeen = true;
    } else {
      return false;
    }
    offset += length + 12;
  }
  return iendSeen && offset === bytes.length;
}

/**
 * The file with only its IHDR, IDAT and IEND chunks, in their order; null when its chunk layout
 * cannot be read. Nothing after IEND is kept.
 */
export function keepCoreChunks(bytes: Uint8Array): Uint8Array | null {
  if (bytes.length < SIGNATURE.length || !SIGNATURE.every((value, i) => bytes[i] === value)) return null;
  const kept: Uint8Array[] = [bytes.subarray(0, SIGNATURE.length)];
  let offset = SIGNATURE.length;
  while (offset < bytes.length) {
    if (bytes.length - offset < 12) return null;
    const length = readU32(bytes, offset);
    if (length > bytes.length - offset - 12) return null;
    const type = chunkType(bytes, offset);
    if (type === "IHDR" || type === "IDAT" || type === "IEND") kept.push(bytes.subarray(offset, offset + length + 12));
    offset += length + 12;
    if (type === "IEND") break;
  }
  const total = kept.reduce((sum, part) => sum + part.length, 0);
  const result = new Uint8Array(total);
  let at = 0;
  for (const part of kept) {
    result.set(part, at);
    at += part.length;
  }
  return result;
}
