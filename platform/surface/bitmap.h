#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::surface {

// Pixels held in memory: width x height, rows from the top down, 4 x width bytes a row, bytes
// R, G, B, A with the colour premultiplied by alpha.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  std::size_t row_bytes() const { return static_cast<std::size_t>(width) * 4; }
};

}  // namespace orvane::surface
