// The main-thread dispatcher for tests and headless runs: closures queue up until the thread
// that built the dispatcher (the "main thread") pumps them with run_pending().
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/runtime/main_dispatcher.h"

namespace orvane::runtime {

class HeadlessDispatcher final : public MainDispatcher {
 public:
  HeadlessDispatcher();
  ~HeadlessDispatcher() override;  // drops what is still queued

  void post(std::move_only_function<void()> closure) override;
  bool is_main_thread() const override;

  // Main thread only: runs the closures queued so far (not those they post) and returns how
  // many ran.
  std::size_t run_pending();
  // Destroys every queued closure unrun; returns how many.
  std::size_t drop_pending();
  std::size_t pending() const;

 private:
  std::deque<std::move_only_function<void()>> take_all();

  const std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::deque<std::move_only_function<void()>> queue_;
};

}  // namespace orvane::runtime
