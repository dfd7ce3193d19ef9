// The work area is read from the X server once, then again only after the root window's
// properties change: the status is read twice a second all day.

#include "platform/surface/gtk/work_area.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
// After gtest: Xlib's macros (None, Bool) break its templates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace orvane::surface {
namespace {

bool kept_is(GdkMonitor* monitor, const GdkRectangle& asked) {
  const GdkRectangle kept = monitor_work_area(monitor);
  return gdk_rectangle_equal(&kept, &asked);
}

// What a window manager with a top panel publishes, from a connection of its own.
class PanelOnRoot {
 public:
  explicit PanelOnRoot(long height) : x_(XOpenDisplay(nullptr)) {
    if (!x_) return;
    ::Window root = DefaultRootWindow(x_);
    check_ = XCreateSimpleWindow(x_, root, 0, 0, 1, 1, 0, 0, 0);
    Atom check_atom = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    for (::Window w : {root, check_}) {
      XChangeProperty(x_, w, check_atom, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&check_), 1);
    }
    Atom workarea = XInternAtom(x_, "_NET_WORKAREA", False);
    XChangeProperty(x_, root, XInternAtom(x_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&workarea), 1);
    long area[4] = {0, height, DisplayWidth(x_, 0), DisplayHeight(x_, 0) - height};
    XChangeProperty(x_, root, workarea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XSync(x_, False);
  }
  ~PanelOnRoot() {
    if (!x_) return;
    ::Window root = DefaultRootWindow(x_);
    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA"}) {
      XDeleteProperty(x_, root, XInternAtom(x_, name, False));
    }
    XDestroyWindow(x_, check_);
    XCloseDisplay(x_);
  }
  bool opened() const { return x_ != nullptr; }

 private:
  Display* x_;
  ::Window check_ = 0;
};

// Lets GDK see the events the server has sent it by now.
void take_pending_events(Display* x) {
  XSync(x, False);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

TEST(WorkAreaOnDisplay, IsAskedOfTheServerAgainOnlyAfterTheRootWindowChanges) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "GTK cannot open the display";
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) GTEST_SKIP() << "not an X11 display";
  Display* x = gdk_x11_display_get_xdisplay(display);
  GdkMonitor* monitor = gdk_display_get_monitor(display, 0);
  ASSERT_NE(monitor, nullptr);

  GdkRectangle asked;
  gdk_monitor_get_workarea(monitor, &asked);
  EXPECT_TRUE(kept_is(monitor, asked));
  const unsigned long before = XNextRequest(x);
  EXPECT_TRUE(kept_is(monitor, asked));
  EXPECT_EQ(XNextRequest(x), before) << "the unchanged work area was asked for again";

  PanelOnRoot panel(32);
  ASSERT_TRUE(panel.opened());
  take_pending_events(x);
  gdk_monitor_get_workarea(monitor, &asked);
  EXPECT_EQ(asked.y, 32) << "GDK does not read the published work area here";
  EXPECT_TRUE(kept_is(monitor, asked));
}

}  // namespace
}  // namespace orvane::surface
