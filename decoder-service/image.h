// An 8-bit RGBA bitmap: rows from the top down, 4 x width bytes a row, bytes R, G, B, A.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::decoder_service {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace orvane::decoder_service
