// Xlib's macros (None, Status, ...) clash with names the other sources use: listed last.

#include "desktop/native/tests/x_stacking.h"

#include <gdk/gdkx.h>

namespace orvane::native {

// Reads the root window's children in the X server's stacking order, bottom first, and compares
// the two windows' places. Both widgets must already have GDK windows on the X11 backend.
bool stands_above(GtkWidget* upper, GtkWidget* lower) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return false;
  }
  const ::Window up = GDK_WINDOW_XID(gtk_widget_get_window(upper));
  const ::Window down = GDK_WINDOW_XID(gtk_widget_get_window(lower));
  int up_at = -1, down_at = -1;  // bottom first
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == up) up_at = static_cast<int>(i);
    if (children[i] == down) down_at = static_cast<int>(i);
  }
  if (children) XFree(children);
  // A window that is not among the root's children keeps -1, so the answer is false. Example: for
  // children [a, lower, upper], down_at is 1 and up_at is 2, so the answer is true.
  return down_at >= 0 && up_at > down_at;
}

}  // namespace orvane::native
