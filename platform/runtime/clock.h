// Time for everything that waits. Intervals and time-outs run on the uptime clock, which stops
// while the machine is suspended; the wall clock is only for dates and the local hour. Code
// takes a Clock& so tests can swap in a ManualClock and never sleep.
//
// Every wait in this kit (sleeps, ticks, Notifier, AsyncMutex, OneShot) is cancellable, so
// "whichever comes first" is Asio's `a || b` (asio::experimental::awaitable_operators) and a
// time-out is with_timeout() below: the losing wait is withdrawn and never fires later.
#pragma once

#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/runtime/asio.h"

namespace orvane::runtime {

// The uptime clock's type: its instants are not comparable with any std clock's.
struct Uptime {
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Uptime>;
  static constexpr bool is_steady = true;
};
using Instant = Uptime::time_point;
using Duration = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;

  virtual Instant now() const = 0;
  virtual WallTime wall_now() const = 0;
  // The wall clock's hour in the local time zone, 0 to 23.
  virtual int local_hour() const = 0;

  // Completes at the deadline, at once when it has passed. Cancellable: cancelled (say, as
  // the losing side of `||`), it ends with asio::error::operation_aborted and leaves nothing
  // behind that could fire later.
  virtual asio::awaitable<void> sleep_until(Instant deadline) = 0;

  asio::awaitable<void> sleep_for(Duration delay) { return sleep_until(deadline_after(delay)); }

  // now() + delay, saturating instead of wrapping.
  Instant deadline_after(Duration delay) const {
    auto start = now();
    if (delay > Instant::max() - start) return Instant::max();
    return start + delay;
  }
};

namespace detail {

template <typename T>
using Finished = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
asio::awaitable<std::optional<Finished<T>>> finished(asio::awaitable<T> op) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(op);
    co_return std::monostate{};
  } else {
    co_return co_await std::move(op);
  }
}

}  // namespace detail

// What with_deadline() gives: the operation's result, or nothing when the deadline came
// first; for an operation without a result, whether it finished in time.
template <typename T>
using InTime = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// Runs op until the deadline. Whichever ends first decides; the other is cancelled and
// awaited, so op never outlives the call. An exception from op passes through. A result op
// gives after the deadline won is dropped, as op may have made it out of its cancellation
// (an error code as a value, say); an operation whose result must not be lost gives it back
// when cancelled, as OneShot does.
//
// When op comes from a coroutine lambda with captures, name the lambda first
// (`auto work = [x]() -> asio::awaitable<int> {...}; co_await with_timeout(clock, 1s, work());`):
// g++ 12 destroys the captures of a lambda written inside a co_await expression twice.
template <typename T>
asio::awaitable<InTime<T>> with_deadline(Clock& clock, Instant deadline, asio::awaitable<T> op) {
  auto executor = co_await asio::this_coro::executor;
  auto [order, op_failure, result, timer_failure] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, detail::finished(std::move(op)), asio::deferred),
          asio::co_spawn(executor, clock.sleep_until(deadline), asio::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::deferred);
  if (order[0] == 0) {
    if (op_failure) std::rethrow_exception(op_failure);
    if constexpr (std::is_void_v<T>) {
      co_return true;
    } else {
      co_return std::move(*result);
    }
  }
  if (timer_failure) std::rethrow_exception(timer_failure);  // we were cancelled ourselves
  if constexpr (std::is_void_v<T>) {
    co_return false;
  } else {
    co_return std::nullopt;
  }
}

template <typename T>
asio::awaitable<InTime<T>> with_timeout(Clock& clock, Duration limit, asio::awaitable<T> op) {
  return with_deadline(clock, clock.deadline_after(limit), std::move(op));
}

}  // namespace orvane::runtime
