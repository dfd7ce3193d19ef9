#pragma once

#include <optional>

#include "platform/surface/geometry.h"
#include "platform/surface/screen.h"

namespace orvane::native {

// What decides whether the strip in the status bar can really be seen.
struct MenuBarSlotFacts {
  bool item_visible = false;
  bool menu_bar_visible = false;
  bool button_has_window = false;
  bool window_visible = false;
  bool window_occlusion_visible = false;
  bool menu_bar_hides_automatically = false;
  // The screen of the button's window.
  std::optional<surface::Screen> screen;
  bool button_hidden = false;
  // The button's bounds in desktop coordinates.
  surface::Rect button_on_screen;
};

// All must hold, tested in this order: the item is visible; the bar is visible and the button
// has a window; the window is visible and not covered; the bar does not hide itself; the
// window has a screen and the button is not hidden; the button's rectangle is finite, not
// empty and wholly on the screen; and, on a screen with a camera housing, it stays out of the
// band between the two free top areas.
bool menu_bar_slot_available(const MenuBarSlotFacts& facts);

}  // namespace orvane::native
