#!/usr/bin/python3
"""A top panel's band on the X screen of $DISPLAY, as a window manager announces it: the work
area on the root window, and the root itself as the check window that says a manager keeps it.
The desktops' panel reserves it, as a real one does, so that the menu-bar strip has a band to
stand in. Prints "ready" once the band is announced and stays connected until its input closes,
since Xvfb forgets the root's properties when its last client leaves. Each line of input is a
new height (0: the panel reserves no band, as one that hides itself), answered "ready" once
announced.

  panel_band.py HEIGHT
"""

import ctypes
import sys

XA_ATOM, XA_CARDINAL, XA_WINDOW = 4, 6, 33
PROP_MODE_REPLACE = 0


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    height = int(argv[1])
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    for name in ("XDisplayWidth", "XDisplayHeight"):
        getattr(x, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        print("panel_band.py: no X display", file=sys.stderr)
        return 1
    root = x.XDefaultRootWindow(display)

    def put(name, kind, values):
        data = (ctypes.c_long * len(values))(*values)  # format 32 is a long a value to Xlib
        x.XChangeProperty(display, root, x.XInternAtom(display, name, 0), kind, 32,
                          PROP_MODE_REPLACE, ctypes.cast(data, ctypes.c_void_p), len(values))

    def announce(band):
        width, screen_height = x.XDisplayWidth(display, 0), x.XDisplayHeight(display, 0)
        put(b"_NET_WORKAREA", XA_CARDINAL, [0, band, width, screen_height - band])
        x.XSync(display, 0)
        print("ready", flush=True)

    put(b"_NET_SUPPORTING_WM_CHECK", XA_WINDOW, [root])
    put(b"_NET_SUPPORTED", XA_ATOM, [x.XInternAtom(display, b"_NET_WORKAREA", 0)])
    announce(height)
    for line in sys.stdin:
        announce(int(line))
    x.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
