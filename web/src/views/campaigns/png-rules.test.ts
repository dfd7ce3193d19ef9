import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { acceptablePng, crc32, keepCoreChunks } from "./png-rules";

function chunk(type: string, data: Uint8Array = new Uint8Array()): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  out.set([...type].map((c) => c.charCodeAt(0)), 4);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

function header(width: number, height: number, depth = 8, colour = 6, interlace = 0): Uint8Array {
  const data = new Uint8Array(13);
  const view = new DataView(data.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  data.set([depth, colour, 0, 0, interlace], 8);
  return chunk("IHDR", data);
}

const SIGNATURE = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);
const IDAT = chunk("IDAT", new Uint8Array(deflateSync(new Uint8Array(5))));
const IEND = chunk("IEND");

function png(...parts: Uint8Array[]): Uint8Array {
  return Uint8Array.from(Buffer.concat([SIGNATURE, ...parts]));
}

const text = (data: string) => new TextEncoder().encode(data);

describe("acceptablePng", () => {
  it.each<[string, Uint8Array, boolean]>([
    ["IHDR, IDAT and IEND", png(header(1, 1), IDAT, IEND), true],
    ["two IDAT chunks", png(header(1, 1), IDAT, IDAT, IEND), true],
    ["the smallest file, with an empty IDAT", png(header(1, 1), chunk("IDAT"), IEND), true],
    ["an sRGB chunk", png(header(1, 1), chunk("sRGB", Uint8Array.of(0)), IDAT, IEND), false],
    ["a pHYs chunk after the data", png(header(1, 1), IDAT, chunk("pHYs", new Uint8Array(9)), IEND), false],
    ["one byte after IEND", png(header(1, 1), IDAT, IEND, Uint8Array.of(0)), false],
    ["two IEND chunks", png(header(1, 1), IDAT, IEND, IEND), false],
    ["IEND before any IDAT", png(header(1, 1), IEND), false],
    ["IEND with data", png(header(1, 1), IDAT, chunk("IEND", Uint8Array.of(1))), false],
    ["width 513", png(header(513, 1), IDAT, IEND), false],
    ["height 0", png(header(1, 0), IDAT, IEND), false],
    ["bit depth 16", png(header(1, 1, 16), IDAT, IEND), false],
    ["colour type 2", png(header(1, 1, 8, 2), IDAT, IEND), false],
    ["interlaced", png(header(1, 1, 8, 6, 1), IDAT, IEND), false],
  ])("%s: %s", (_name, file, accepted) => {
    expect(acceptablePng(file)).toBe(accepted);
  });

  it("refuses a broken CRC and a file over 2,000,000 bytes", () => {
    const file = png(header(1, 1), IDAT, IEND);
    file[file.length - 1] ^= 1;
    expect(acceptablePng(file)).toBe(false);
    const big = chunk("IDAT", new Uint8Array(2_000_000 - 57 + 1));
    expect(acceptablePng(png(header(1, 1), big, IEND))).toBe(false);
  });

  it("has the CRC-32 of abc", () => {
    expect(crc32(text("abc"))).toBe(0x352441c2);
  });
});

describe("keepCoreChunks", () => {
  it("drops what a browser encoder adds, and anything after IEND", () => {
    const encoded = png(
      header(2, 2),
      chunk("sRGB", Uint8Array.of(0)),
      chunk("gAMA", new Uint8Array(4)),
      chunk("iCCP", text("profile\0\0x")),
      chunk("pHYs", new Uint8Array(9)),
      IDAT,
      chunk("tEXt", text("Software\0encoder")),
      IDAT,
      IEND,
      Uint8Array.of(1, 2, 3),
    );
    const kept = keepCoreChunks(encoded)!;
    expect(kept).toEqual(png(header(2, 2), IDAT, IDAT, IEND));
    expect(acceptablePng(kept)).toBe(true);
  });

  it("gives null for a file whose chunks cannot be walked", () => {
    expect(keepCoreChunks(text("GIF89a"))).toBeNull();
    expect(keepCoreChunks(png(header(1, 1)).subarray(0, 20))).toBeNull();
  });

  it("keeps a colour type that the rules then refuse", () => {
    expect(acceptablePng(keepCoreChunks(png(header(1, 1, 8, 2), chunk("sRGB", Uint8Array.of(0)), IDAT, IEND))!)).toBe(false);
  });
});
