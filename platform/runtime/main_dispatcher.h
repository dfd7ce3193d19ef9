// Reaching the main thread from tasks. A MainDispatcher runs posted closures on the main
// thread, each at most once; a closure it cannot run (refused, or the application is ending)
// is destroyed unrun. on_main() builds on that with a one-shot reply channel, so an unrun
// closure shows up at the awaiting task as Closed, which each caller maps to its own error.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/runtime/asio.h"
#include "platform/runtime/call_and_send.h"
#include "platform/runtime/one_shot.h"

namespace orvane::runtime {

class MainDispatcher {
 public:
  virtual ~MainDispatcher() = default;
  // Any thread; never runs the closure inline.
  virtual void post(std::move_only_function<void()> closure) = 0;
  virtual bool is_main_thread() const = 0;
};

// Runs fn() on the main thread and gives its result, or Closed when the closure was dropped
// unrun (or fn threw: reported under the task failure policy). Await it from a task, never
// from the main thread itself, which would wait on its own queue.
//
// Name the lambda before the co_await (`auto read = [view] {...};
// co_await on_main(main, std::move(read));`): g++ 12 destroys the captures of a lambda written
// inside a co_await expression twice.
template <typename Fn>
asio::awaitable<Received<std::invoke_result_t<Fn&>>> on_main(MainDispatcher& main, Fn fn) {
  using Result = std::invoke_result_t<Fn&>;
  auto [reply, answer] = one_shot<Result>();
  main.post([fn = std::move(fn), reply = std::move(reply)]() mutable {
    detail::call_and_send(fn, std::move(reply));
  });
  co_return co_await answer.receive();
}

}  // namespace orvane::runtime
