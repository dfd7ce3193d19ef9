// What an ov_creative_image handle holds, for the native layer that draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/native/ov.h"

// width x height pixels, 4 x width bytes a row from the top down, bytes R, G, B, A with colour
// premultiplied by alpha; 1 to 144 pixels a side. The pixels are the reply's own bytes.
struct ov_creative_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};
