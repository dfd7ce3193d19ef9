#pragma once

#include <memory>

#include "platform/system/driver.h"

namespace orvane::system {

// The desktop's own answers: logind on the system bus for sleep, wake, screen lock and session
// activity (the caller's own session, "auto"); the desktop's screensaver on the session bus
// for the screens' sleep and wake, which also ends a lock; for the time since the last input the
// X server on an X11 session (its SYNC idle alarm while nobody types, else XScreenSaver), else
// the compositor's idle monitor on the session bus where the desktop offers one, else logind's
// idle hint; GIO's network monitor for the network path; a StatusNotifier host on the session
// bus for the status bar; GTK's animation setting and GIO's power-profile monitor for gentle
// motion (the thermal state always reads nominal). Made on the main thread after GTK is
// initialised; without logind the session counts as unusable.
std::unique_ptr<Driver> make_linux_driver();

}  // namespace orvane::system
