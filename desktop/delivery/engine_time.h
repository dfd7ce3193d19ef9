// Engine time is unsigned milliseconds; sums and differences saturate instead of wrapping, so a
// far-off deadline never comes round to "now".
#pragma once

#include <cstdint>
#include <limits>

namespace orvane::delivery {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : 0;
}

}  // namespace orvane::delivery
