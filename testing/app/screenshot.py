#!/usr/bin/python3
"""The whole X screen (the root window of $DISPLAY) as a PNG: the card and strip are windows of
their own, outside the web view, so only the screen shows them with the workspace.

  screenshot.py OUT.png [X Y]        with X and Y, also prints that point's colour: "R G B"
  screenshot.py OUT.png X Y W H      also prints each colour of that rectangle, one "R G B" a line,
                                     the most frequent first
"""

import sys
from collections import Counter

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402


def main(argv):
    if len(argv) not in (2, 4, 6):
        print(__doc__, file=sys.stderr)
        return 2
    root = Gdk.get_default_root_window()
    if root is None:
        sys.exit("screenshot: the display cannot be opened")
    pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    pixbuf.savev(argv[1], "png", [], [])
    if len(argv) >= 4:
        x, y = int(argv[2]), int(argv[3])
        width, height = (int(argv[4]), int(argv[5])) if len(argv) == 6 else (1, 1)
        pixels, stride = pixbuf.get_pixels(), pixbuf.get_rowstride()
        channels = pixbuf.get_n_channels()
        colours = Counter()
        for row in range(y, y + height):
            for column in range(x, x + width):
                offset = row * stride + column * channels
                colours[tuple(pixels[offset:offset + 3])] += 1
        for colour, _ in colours.most_common():
            print(*colour)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
