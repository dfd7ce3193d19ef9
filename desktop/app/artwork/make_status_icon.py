#!/usr/bin/env python3
"""Draws the status-bar icon, status-icon.png: a 64 x 64 RGBA mark, a white "O" ring on a
teal disc, anti-aliased by 8 x 8 supersampling. Run once; the PNG is committed."""

import struct
import sys
import zlib

SIZE = 64
SAMPLES = 8
CENTRE = SIZE / 2
DISC = 31.0          # outer radius of the disc
RING_OUTER = 21.0    # the "O"
RING_INNER = 12.5
TEAL = (15, 118, 110)
WHITE = (255, 255, 255)


def pixel(x, y):
    disc = ring = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            dx = x + (sx + 0.5) / SAMPLES - CENTRE
            dy = y + (sy + 0.5) / SAMPLES - CENTRE
            r = (dx * dx + dy * dy) ** 0.5
            if r <= DISC:
                disc += 1
                if RING_INNER <= r <= RING_OUTER:
                    ring += 1
    total = SAMPLES * SAMPLES
    if disc == 0:
        return (0, 0, 0, 0)
    # Colour of the covered part, alpha from the coverage (straight, not premultiplied).
    share = ring / disc
    colour = tuple(round(t + (w - t) * share) for t, w in zip(TEAL, WHITE))
    return colour + (round(255 * disc / total),)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main(path):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "status-icon.png")
