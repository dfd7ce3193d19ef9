/*
 * Applies the header's checks in order and returns false at the first that fails; on a screen
 * without a positive top inset, the on-screen check is the last one.
 */
#include "desktop/native/menu_bar_slot.h"

namespace orvane::native {

bool menu_bar_slot_available(const MenuBarSlotFacts& facts) {
  if (!facts.item_visible) return false;
  if (!facts.menu_bar_visible || !facts.button_has_window) return false;
  if (!facts.window_visible || !facts.window_occlusion_visible) return false;
  if (facts.menu_bar_hides_automatically) return false;
  if (!facts.screen || facts.button_hidden) return false;
  const surface::Rect& button = facts.button_on_screen;
  const surface::Screen& screen = *facts.screen;
  if (!button.is_finite() || button.is_empty() || !button.inside(screen.frame)) return false;
  if (!(screen.top_safe_inset > 0)) return true;
  if (screen.auxiliary_top_left.is_empty() || screen.auxiliary_top_right.is_empty()) return false;
  // Desktop coordinates grow downwards: the band runs from the top edge down by the inset.
  double left = screen.auxiliary_top_left.max_x();
  double right = screen.auxiliary_top_right.min_x();
  // The band runs from the right edge of the left free area to the left edge of the right one:
  // free areas ending at x 800 and starting at x 1000 give a band 200 wide and one inset tall.
  surface::Rect band{{left, screen.frame.min_y()}, {right - left, screen.top_safe_inset}};
  if (band.is_empty()) return false;
  return !button.intersects(band);
}

}  // namespace orvane::native
