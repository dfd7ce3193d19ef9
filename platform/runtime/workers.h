// The workers: one io_context run by several threads, carrying the application's tasks.
// Start tasks with spawn() (spawn.h), which gives each one its own strand.
//
// Lifetime: an object that tasks wait on (Notifier, AsyncMutex, OneShot, MainDispatcher,
// ManualClock, BlockingPool) holds each waiting task, and destroying a task needs this
// context. So declare the Workers before the objects its tasks use, and stop() and join() it
// before they go: then no task runs while they are destroyed, the tasks they held are
// destroyed into the stopped context, and the context goes last. An object destroyed after
// its Workers while a task still waits on it touches the freed context.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/runtime/asio.h"

namespace orvane::runtime {

class Workers {
 public:
  // Starts `threads` threads (at least one) that run until stop(), named `name` + "-N" (a
  // single thread: `name`), so a profile or /proc says which thread wakes. Linux keeps a name
  // of at most 15 characters and refuses a longer one.
  explicit Workers(unsigned threads, std::string_view name = "orvane-work");
  ~Workers();  // stop() and join()
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  asio::any_io_executor executor() { return context_.get_executor(); }
  asio::io_context& context() { return context_; }

  // Any thread: the threads finish the handler they are running and end. Tasks still pending
  // are destroyed with the context (see Lifetime above).
  void stop();
  // Not from a worker thread.
  void join();

 private:
  void run();

  asio::io_context context_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running_;
  std::vector<std::thread> threads_;
};

}  // namespace orvane::runtime
