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

}  // namespace orvane::surface
