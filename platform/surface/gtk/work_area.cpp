/*
 * Keeps one monitor's work area on X11 and asks GDK again only when the cached value is stale or
 * the monitor or its geometry differs. A filter on the watched display's root window marks the
 * value stale on every PropertyNotify. Other backends are asked directly each time.
 */
#include "platform/surface/gtk/work_area.h"

#include <gdk/gdkx.h>

namespace orvane::surface {
namespace {

struct KeptWorkArea {
  GdkDisplay* display = nullptr;  // the one whose root window is watched
  GdkMonitor* monitor = nullptr;
  GdkRectangle geometry{};
  GdkRectangle area{};
  bool current = false;
};

KeptWorkArea& kept() {
  static KeptWorkArea kept;
  return kept;
}

GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer) {
  if (static_cast<XEvent*>(xevent)->type == PropertyNotify) kept().current = false;
  return GDK_FILTER_CONTINUE;
}

void watch_root_window(GdkDisplay* display) {
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  // The filter only sees PropertyNotify if property changes are selected on the root window, so
  // that bit is added to the root's existing event mask.
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, on_root_event, nullptr);
}

}  // namespace

GdkRectangle monitor_work_area(GdkMonitor* monitor) {
  GdkDisplay* display = gdk_monitor_get_display(monitor);
  GdkRectangle area;
  // Other backends answer from what the compositor already sent.
  if (!GDK_IS_X11_DISPLAY(display)) {
    gdk_monitor_get_workarea(monitor, &area);
    return area;
  }
  KeptWorkArea& k = kept();
  // When a new display is seen, its root is watched and the cache is reset. Because current starts
  // out false, the area is read below.
  if (k.display != display) {
    watch_root_window(display);
    k = KeptWorkArea{.display = display};
  }
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  if (!k.current || k.monitor != monitor || !gdk_rectangle_equal(&k.geometry, &geometry)) {
    gdk_monitor_get_workarea(monitor, &area);
    k.monitor = monitor;
    k.geometry = geometry;
    k.area = area;
    k.current = true;
  }
  return k.area;
}

}  // namespace orvane::surface
