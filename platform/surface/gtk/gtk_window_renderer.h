#pragma once

#include <memory>

#include "platform/surface/window.h"

namespace orvane::surface {

// Shows a window as an undecorated GTK popup window that never takes focus, painted from its
// layers with Cairo; clicks go to the view under the pointer. A status button's window
// (`strip`) is on screen only while the button holds views; without them it stands for the
// tray's place and counts as visible.
std::unique_ptr<WindowRenderer> make_gtk_window_renderer(bool strip = false);

// The primary monitor (or the first), or none without a display.
std::optional<Screen> primary_screen();

}  // namespace orvane::surface
