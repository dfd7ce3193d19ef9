// The workers: one io_context run by several threads, carrying the application's tasks.
// Start tasks with spawn() (spawn.h), which gives each one its own strand.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "platform/runtime/asio.h"

namespace orvane::runtime {

class Workers {
 public:
  // Starts `threads` threads (at least one) that run until stop().
  explicit Workers(unsigned threads);
  ~Workers();  // stop() and join()
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  asio::any_io_executor executor() { return context_.get_executor(); }
  asio::io_context& context() { return context_; }

  // Any thread: the threads finish the handler they are running and end. Tasks still pending
  // are destroyed with the context, after every object they wait on that lives longer than
  // this Workers (an Asio rule: waited-on objects must be destroyed before their context).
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
