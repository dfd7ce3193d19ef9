// Runs tasks on the test's own thread, one ready handler after another.
#pragma once

#include <utility>

#include "platform/runtime/asio.h"
#include "platform/runtime/spawn.h"

namespace orvane::runtime::testing {

struct TestLoop {
  asio::io_context context;

  void spawn(asio::awaitable<void> task) {
    runtime::spawn(context.get_executor(), std::move(task));
  }
  void run_ready() {
    context.restart();
    context.poll();
  }
};

}  // namespace orvane::runtime::testing
