#include "platform/runtime/real_clock.h"

#include <boost/asio/steady_timer.hpp>
#include <ctime>

namespace orvane::runtime {

namespace {

std::chrono::steady_clock::time_point to_steady(Instant instant) {
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(instant.time_since_epoch()));
}

}  // namespace

Instant RealClock::now() const {
  return Instant(
      std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

WallTime RealClock::wall_now() const { return std::chrono::system_clock::now(); }

int RealClock::local_hour() const {
  std::time_t seconds = std::chrono::system_clock::to_time_t(wall_now());
  std::tm local{};
  // localtime_r alone reads the zone once per process: a change of the computer's zone since
  // would never be seen.
  tzset();
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return local.tm_hour;
}

asio::awaitable<void> RealClock::sleep_until(Instant deadline) {
  // The timer lives in this frame: cancelling or destroying the wait cancels it.
  asio::steady_timer timer(co_await asio::this_coro::executor, to_steady(deadline));
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace orvane::runtime
