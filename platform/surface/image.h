#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface/geometry.h"

namespace orvane::surface {

// An image kept as the PNG bytes it was made from and the size, in points, at which it is drawn.
// Drivers decode it when they show it; bytes that do not decode show nothing.
struct Image {
  std::vector<std::uint8_t> png;
  Size size;
  // A template image is drawn in the bar's own colour; a non-template one keeps its colours.
  bool is_template = false;
};

}  // namespace orvane::surface
