#pragma once

// What an ov_creative_image handle holds: the decoded thumbnail, width x height pixels, rows
// from the top down, bytes R, G, B, A with colour premultiplied by alpha, 1 to 144 pixels a
// side. The decode client makes handles; the presentation reads them.

#include <cstdint>
#include <vector>

#include "desktop/native/ov.h"

struct ov_creative_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};
