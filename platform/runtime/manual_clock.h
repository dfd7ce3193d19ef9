// A clock for tests that moves only when told. Sleeps wait until advance() reaches their
// deadline; their tasks run on the test's single-threaded io_context, which advance() drains,
// so a test drives hours of waiting in microseconds and in a fixed order.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/runtime/clock.h"

namespace orvane::runtime {

class ManualClock final : public Clock {
 public:
  // `tasks` is the context the test's tasks run on; it must outlive the clock. Uptime starts
  // at zero, the wall clock at 2026-01-01T00:00:00Z, the local zone at UTC.
  explicit ManualClock(asio::io_context& tasks);
  ~ManualClock() override;  // pending sleeps are destroyed unfired

  Instant now() const override;
  WallTime wall_now() const override;
  int local_hour() const override;
  asio::awaitable<void> sleep_until(Instant deadline) override;

  // Moves uptime and the wall clock forward by `step`. Every sleep that falls due on the way
  // completes in deadline order (equal deadlines in the order they were set) with now() at
  // its deadline, and the tasks it wakes run, setting further sleeps that may fire in the
  // same call, before the next one. advance(Duration(0)) just runs what is ready. Call it
  // from the test's thread, never from a task. Uptime never goes back: a negative step throws
  // std::invalid_argument and changes nothing.
  void advance(Duration step);

  // Sets the wall clock alone, as after a suspend or a clock change; uptime does not move.
  void set_wall_time(WallTime wall);
  void set_utc_offset(std::chrono::minutes offset);

  std::size_t pending_sleeps() const;
  // Whether a sleep waits for exactly `deadline`, so that a test moves the clock only once the
  // code waits on it.
  bool sleeps_until(Instant deadline) const;

 private:
  struct State;
  void run_ready();

  asio::io_context& tasks_;
  std::shared_ptr<State> state_;
};

}  // namespace orvane::runtime
