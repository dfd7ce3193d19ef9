#!/usr/bin/env python3
"""Draws the program's mark, a white "O" ring on a teal disc, anti-aliased by 8 x 8
supersampling: status-icon.png, the 64 x 64 status-bar icon, and app-icon-<size>.png, the
application icon of the desktop entry at 48, 128 and 256 px (the same drawing, scaled). Run once
in this folder; the PNGs are committed."""

import struct
import zlib

SAMPLES = 8
# The drawing on a 64 px canvas; other sizes scale it.
CANVAS = 64
DISC = 31.0          # outer radius of the disc
RING_OUTER = 21.0    # the "O"
RING_INNER = 12.5
TEAL = (15, 118, 110)
WHITE = (255, 255, 255)
APP_ICON_SIZES = (48, 128, 256)


def pixel(x, y, size):
    scale = size / CANVAS
    centre = size / 2
    disc = ring = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            dx = (x + (sx + 0.5) / SAMPLES - centre) / scale
            dy = (y + (sy + 0.5) / SAMPLES - centre) / scale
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


def write_png(path, size):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y, size)) for x in range(size)) for y in range(size))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


def main():
    write_png("status-icon.png", CANVAS)
    for size in APP_ICON_SIZES:
        write_png(f"app-icon-{size}.png", size)


if __name__ == "__main__":
    main()
