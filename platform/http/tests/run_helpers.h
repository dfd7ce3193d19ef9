// Runs client coroutines on the test's own io_context and collects their single result.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "platform/runtime/asio.h"

namespace orvane::http::testing {

template <class T>
struct Outcome {
  std::optional<T> value;
  int completions = 0;
  bool done() const { return completions > 0; }
};

// Spawns the operation and runs it to its first wait, so its request is on its way.
template <class T>
void start(asio::io_context& tasks, asio::awaitable<T> operation, Outcome<T>& outcome,
           asio::cancellation_slot slot = {}) {
  asio::co_spawn(
      tasks, std::move(operation),
      asio::bind_cancellation_slot(slot, [&outcome](std::exception_ptr failure, T value) {
        EXPECT_FALSE(failure) << "the operation threw";
        outcome.value = std::move(value);
        ++outcome.completions;
      }));
  tasks.restart();
  tasks.poll();
}

// Runs `tasks` (real time, at most `limit`) until `ready` holds.
inline bool run_until(asio::io_context& tasks, const std::function<bool()>& ready,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    tasks.restart();
    if (tasks.run_for(std::chrono::milliseconds(10)) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

}  // namespace orvane::http::testing
