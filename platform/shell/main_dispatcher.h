#pragma once
// The main-thread dispatcher over GLib: closures posted from any thread run, in the order
// posted, on the default main context that GTK runs on. After close() nothing runs any more:
// a closure still queued, or posted later, is destroyed unrun (so any channel it holds closes).

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace orvane::shell {

class GlibMainDispatcher : public std::enable_shared_from_this<GlibMainDispatcher> {
 public:
  // Must be constructed on the thread that runs the GTK main loop.
  static std::shared_ptr<GlibMainDispatcher> create();

  // Queues fn for the main thread; false (fn destroyed unrun) once the dispatcher is closed.
  bool post(std::move_only_function<void()> fn);
  bool is_main_thread() const;

  // Called on the main thread when the loop has ended.
  void close();

 private:
  GlibMainDispatcher() = default;
  std::thread::id main_thread_ = std::this_thread::get_id();
  std::atomic<bool> closed_{false};
};

}  // namespace orvane::shell
