#pragma once
// The main-thread dispatcher over GLib: closures posted from any thread run, in the order
// posted, on the default main context that GTK runs on. After close() nothing runs any more:
// a closure still queued, or posted later, is destroyed unrun (so any channel it holds closes).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/runtime/main_dispatcher.h"

namespace orvane::shell {

class GlibMainDispatcher final : public runtime::MainDispatcher,
                                 public std::enable_shared_from_this<GlibMainDispatcher> {
 public:
  // Must be constructed on the thread that runs the GTK main loop.
  static std::shared_ptr<GlibMainDispatcher> create();

  // Queues fn for the main thread; false (fn destroyed unrun) once the dispatcher is closed.
  bool try_post(std::move_only_function<void()> fn);
  void post(std::move_only_function<void()> fn) override { try_post(std::move(fn)); }
  bool is_main_thread() const override;

  // Called on the main thread when the loop has ended.
  void close();

 private:
  GlibMainDispatcher() = default;
  std::thread::id main_thread_ = std::this_thread::get_id();
  // Held while a post is accepted and queued, and while closing: a post is either queued
  // before close() drains the queue, or refused.
  std::mutex accepting_;
  std::atomic<bool> closed_{false};
};

}  // namespace orvane::shell
