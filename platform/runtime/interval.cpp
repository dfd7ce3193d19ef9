/*
 * Anchors ticks at start_ plus whole periods, so lateness never drifts the schedule.
 */
#include "platform/runtime/interval.h"

#include <algorithm>

namespace orvane::runtime {

Interval::Interval(Clock& clock, Duration period)
    : clock_(clock), period_(std::max(period, Duration(1))) {
  reset();
}

void Interval::reset() {
  start_ = clock_.now();
  next_ = start_ + period_;
}

asio::awaitable<void> Interval::tick() {
  co_await clock_.sleep_until(next_);
  // With a period of 10 s from 0, woken at 35 s: 3 periods passed, so the next tick is at 40 s.
  auto periods_passed = (clock_.now() - start_) / period_;
  next_ = start_ + (periods_passed + 1) * period_;
}

}  // namespace orvane::runtime
