// Paces the download's progress messages: the first chunk always sends one, later chunks only
// once 200 ms have passed since the last message, and never on a clock reading before it.
#pragma once

#include <chrono>
#include <optional>

#include "platform/runtime/clock.h"

namespace orvane::updates {

inline constexpr auto kProgressInterval = std::chrono::milliseconds(200);

class ProgressPacer {
 public:
  // Whether a chunk received at `now` sends a message; when it does, `now` is the last one.
  bool due(runtime::Instant now) {
    if (last_ && (now < *last_ || now - *last_ < kProgressInterval)) return false;
    last_ = now;
    return true;
  }

 private:
  std::optional<runtime::Instant> last_;
};

}  // namespace orvane::updates
