/*
 * Scales both sides by one factor capped at 1. For example, 512 × 256 with a limit of 144 gives
 * 0.28125 and so 144 × 72.
 */
#include "decoder-service/thumbnail_size.h"

#include <algorithm>
#include <cmath>

namespace orvane::decoder_service {

std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t max_side) {
  const double scale = std::min(1.0, static_cast<double>(max_side) / std::max(width, height));
  auto side = [scale](std::uint32_t length) {
    // The floor of 1 keeps a very thin side from rounding to zero.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(length * scale)));
  };
  return {side(width), side(height)};
}

}  // namespace orvane::decoder_service
