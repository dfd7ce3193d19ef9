#pragma once

#include "platform/surface/geometry.h"

namespace orvane::surface {

// A monitor, in desktop coordinates (origin at the top left of the desktop, y downwards).
struct Screen {
  Rect frame;
  // The frame without the desktop's panels (the work area).
  Rect visible_frame;
  // Height at the top taken by a camera housing, with the free areas on either side of it;
  // 0 and empty on screens without one.
  double top_safe_inset = 0;
  Rect auxiliary_top_left;
  Rect auxiliary_top_right;
  double backing_scale_factor = 1;
};

// The band a panel reserves outside the work area, across the screen: the top panel's, else the
// bottom panel's; empty when no panel reserves either (one that hides itself or floats).
inline Rect panel_band(const Screen& screen) {
  const Rect& frame = screen.frame;
  const double top = screen.visible_frame.min_y() - frame.min_y();
  if (top > 0) return {{frame.min_x(), frame.min_y()}, {frame.size.width, top}};
  const double bottom = frame.max_y() - screen.visible_frame.max_y();
  if (bottom > 0) return {{frame.min_x(), screen.visible_frame.max_y()}, {frame.size.width, bottom}};
  return {};
}

}  // namespace orvane::surface
