#include "desktop/native/tests/top_panel.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace orvane::native {

void reserve_top_panel(long height) {
  static Display* x = nullptr;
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
  long area[4] = {0, height, DisplayWidth(x, 0), DisplayHeight(x, 0) - height};
  XChangeProperty(x, root, workarea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(area), 4);
  XSync(x, False);
}

}  // namespace orvane::native
