/*
 * Makes this process act as a window manager on the X server: a check window named in
 * `_NET_SUPPORTING_WM_CHECK` on both the root and itself, `_NET_SUPPORTED` listing
 * `_NET_WORKAREA`, and a work area on the root that `set_panel_band` can rewrite. Every step uses
 * the one connection kept in `panel_display`.
 */
#include "desktop/native/tests/top_panel.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace orvane::native {
namespace {

// The static holds the connection for the rest of the process; nothing here closes it.
Display*& panel_display() {
  static Display* x = nullptr;
  return x;
}

}  // namespace

void reserve_top_panel(long height) {
  Display*& x = panel_display();
  // Later calls do nothing. If the display cannot be opened, the pointer stays null, and
  // `set_panel_band` then returns early.
  if (x || !(x = XOpenDisplay(nullptr))) return;
  Window root = DefaultRootWindow(x);
  Window check = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
  Atom check_atom = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  for (Window w : {root, check}) {
    XChangeProperty(x, w, check_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
  }
  Atom workarea = XInternAtom(x, "_NET_WORKAREA", False);
  XChangeProperty(x, root, XInternAtom(x, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&workarea), 1);
  XSync(x, False);
  set_panel_band(height, 0);
}

void set_panel_band(long top, long bottom) {
  Display* x = panel_display();
  if (!x) return;
  // For a 1440 by 900 screen, a top band of 32 gives {0, 32, 1440, 868}, and a bottom band of 48
  // gives {0, 0, 1440, 852}.
  long area[4] = {0, top, DisplayWidth(x, 0), DisplayHeight(x, 0) - top - bottom};
  XChangeProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WORKAREA", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
  XSync(x, False);
}

}  // namespace orvane::native
