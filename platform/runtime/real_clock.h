// The system's clocks. Uptime is CLOCK_MONOTONIC (std::chrono::steady_clock with libstdc++ on
// Linux), which does not count time spent suspended; sleeps are Asio steady timers on the
// same clock.
#pragma once

#include "platform/runtime/clock.h"

namespace orvane::runtime {

class RealClock final : public Clock {
 public:
  Instant now() const override;
  WallTime wall_now() const override;
  int local_hour() const override;
  asio::awaitable<void> sleep_until(Instant deadline) override;
};

}  // namespace orvane::runtime
