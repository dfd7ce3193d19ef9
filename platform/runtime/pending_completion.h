// The building block of the kit's own awaitable operations (Notifier, AsyncMutex, OneShot,
// ManualClock): a suspended caller's completion handler, type-erased so the waiting lists can
// live in .cpp files, and a cancellation hook that stays harmless after the owner is gone.
#pragma once

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/system/error_code.hpp>
#include <functional>
#include <memory>
#include <utility>

#include "platform/runtime/asio.h"

namespace orvane::runtime::detail {

// One waiting operation. complete() always posts to the handler's own executor, so it is safe
// to call from any thread (the main thread included) and never runs the waiter inline. While
// pending, it counts as work on that executor, as an Asio timer would.
//
// An initiation that stores one must capture its owner, not the owner's shared state: the
// suspended frame keeps the initiation, so a state that holds the frame would keep itself
// alive forever.
template <typename... Args>
class PendingCompletion {
 public:
  PendingCompletion() = default;

  template <typename Handler>
  explicit PendingCompletion(Handler handler) {
    auto work = asio::make_work_guard(handler);
    complete_ = [h = std::move(handler), w = std::move(work)](Args... args) mutable {
      auto ex = asio::get_associated_executor(h);
      asio::post(ex, [h = std::move(h), ... args = std::move(args)]() mutable {
        std::move(h)(std::move(args)...);
      });
    };
  }

  explicit operator bool() const { return static_cast<bool>(complete_); }

  void complete(Args... args) {
    auto complete = std::exchange(complete_, nullptr);
    complete(std::move(args)...);
  }

 private:
  std::move_only_function<void(Args...)> complete_;
};

// Hooks `cancel(id)` on `state` to the operation's cancellation slot (as the awaitable operators
// use it). The hook holds only a weak reference, so a cancellation that arrives after the
// operation completed, or after its owner was destroyed, does nothing.
template <typename State>
void on_cancel(asio::cancellation_slot slot, const std::shared_ptr<State>& state,
               std::uint64_t id) {
  if (!slot.is_connected()) return;
  slot.assign([weak = std::weak_ptr<State>(state), id](asio::cancellation_type) {
    if (auto s = weak.lock()) s->cancel(id);
  });
}

inline boost::system::error_code aborted() {
  return make_error_code(asio::error::operation_aborted);
}

}  // namespace orvane::runtime::detail
