#pragma once

#include <gdk/gdk.h>

namespace orvane::surface {

// The monitor's work area, as gdk_monitor_get_workarea gives it. On X11 each read asks the X
// server up to three times (whether a window manager publishes the area, then the area), and
// the status is read twice a second all day; so the answer is kept until a property of the
// root window changes, where the window manager publishes both, or the monitor or its geometry
// differs.
GdkRectangle monitor_work_area(GdkMonitor* monitor);

}  // namespace orvane::surface
