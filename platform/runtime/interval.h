// A periodic timer whose missed ticks are skipped: ticks fall on whole multiples of the period
// from the start, and a tick that is late (the owner was busy) comes once, at once, with the
// next one on the following multiple after now. For one task; not thread-safe.
#pragma once

#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"

namespace orvane::runtime {

class Interval {
 public:
  // The first tick comes one period from now. The clock must outlive the interval.
  Interval(Clock& clock, Duration period);

  // Cancellable; a cancelled tick does not move the schedule.
  asio::awaitable<void> tick();

  // Starts the schedule again from now: the next tick is one period away. Call it between
  // ticks; a tick already waiting keeps its deadline.
  void reset();

  Instant next_tick() const { return next_; }

 private:
  Clock& clock_;
  Duration period_;
  Instant start_;
  Instant next_;
};

}  // namespace orvane::runtime
