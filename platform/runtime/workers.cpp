/*
 * Runs one io_context on a fixed set of named threads. The constructor starts them, stop() ends
 * their runs, and join() waits for them.
 */
#include "platform/runtime/workers.h"

#include <pthread.h>

#include <algorithm>
#include <string>

#include "platform/runtime/spawn.h"

namespace orvane::runtime {

Workers::Workers(unsigned threads, std::string_view name)
    : context_(static_cast<int>(std::max(threads, 1u))),
      keep_running_(asio::make_work_guard(context_)) {
  const unsigned count = std::max(threads, 1u);
  for (unsigned i = 0; i < count; ++i) {
    std::string thread_name(name);
    if (count > 1) thread_name += "-" + std::to_string(i + 1);
    threads_.emplace_back([this, thread_name = std::move(thread_name)] {
      pthread_setname_np(pthread_self(), thread_name.c_str());
      run();
    });
  }
}

Workers::~Workers() {
  // stop() must come first; otherwise, with the guard held, join() would wait forever.
  stop();
  join();
}

void Workers::run() {
  // A handler that throws must not take the thread, or the process, with it.
  for (;;) {
    try {
      context_.run();
      return;
    } catch (...) {
      // The exception has left context_.run(); after it is reported, the loop puts the same thread
      // back on the context.
      report_task_failure(std::current_exception());
    }
  }
}

void Workers::stop() { context_.stop(); }

void Workers::join() {
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace orvane::runtime
