#include "platform/runtime/workers.h"

#include <pthread.h>

#include <algorithm>
#include <string>

#include "platform/runtime/spawn.h"

namespace orvane::runtime {

Workers::Workers(unsigned threads)
    : context_(static_cast<int>(std::max(threads, 1u))),
      keep_running_(asio::make_work_guard(context_)) {
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
    threads_.emplace_back([this, i] {
      // Named so a profile or /proc says which thread wakes.
      const std::string name = "orvane-work-" + std::to_string(i + 1);
      pthread_setname_np(pthread_self(), name.c_str());
      run();
    });
  }
}

Workers::~Workers() {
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
