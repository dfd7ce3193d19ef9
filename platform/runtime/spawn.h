// Starting tasks. Each task runs on a strand of its own over the given executor: its steps
// never run in parallel with each other (which Asio's cancellation and `||` need on a
// multi-threaded io_context), while different tasks still run on all worker threads.
//
// Failure policy: a task that ends with an exception does not end the process; one line goes
// to stderr ("orvane: task failed: " and the exception's text, shortened and with control
// characters escaped) and the task is gone. Tasks are expected to turn their own failures
// into values; this is the backstop.
#pragma once

#include <exception>

#include "platform/runtime/asio.h"

namespace orvane::runtime {

void spawn(const asio::any_io_executor& executor, asio::awaitable<void> task);

// The stderr line of the failure policy; also used for closures that throw on the main thread.
void report_task_failure(std::exception_ptr failure);

}  // namespace orvane::runtime
