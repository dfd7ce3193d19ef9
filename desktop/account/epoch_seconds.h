// The wall clock against which session expiry is measured.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

#include "platform/runtime/clock.h"

namespace orvane::account {

// Whole seconds since the Unix epoch; 0 while the clock reads earlier than the epoch.
inline std::uint64_t now_epoch_seconds(const runtime::Clock& clock) {
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(clock.wall_now().time_since_epoch());
  return seconds.count() < 0 ? 0 : static_cast<std::uint64_t>(seconds.count());
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace orvane::account
