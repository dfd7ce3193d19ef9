// When the engine may next ask the backend for a placement, and how far it backs off after
// consecutive failures: 2, 4, 8, 16, 32 and then 60 seconds.
#pragma once

#include <cstdint>

namespace orvane::delivery {

// The wait after `count` consecutive back-offs, in milliseconds.
std::uint64_t back_off_wait_ms(std::uint32_t count);

class ServerCheck {
 public:
  // The next check comes a back-off wait after `now_ms`, and the count goes up by one.
  void back_off(std::uint64_t now_ms);
  // The next check is due at once and the count starts again.
  void reset() { restart_at(0); }
  // The count starts again and the next check is due at `next_ms`.
  void restart_at(std::uint64_t next_ms);

  bool due(std::uint64_t now_ms) const { return now_ms >= next_ms_; }
  std::uint64_t next_ms() const { return next_ms_; }
  std::uint32_t count() const { return count_; }

 private:
  std::uint64_t next_ms_ = 0;
  std::uint32_t count_ = 0;
};

}  // namespace orvane::delivery
