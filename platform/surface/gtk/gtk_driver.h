#pragma once

#include <memory>

#include "platform/surface/driver.h"

namespace orvane::surface {

// The desktop's own driver: status items become StatusNotifierItems (libayatana-appindicator3)
// that carry their menu, the save panel is GTK's file chooser, URLs open through GIO's default
// handlers. The caller has initialised GTK on the main thread; without a display, status items
// come without a button.
std::unique_ptr<Driver> make_gtk_driver();

}  // namespace orvane::surface
