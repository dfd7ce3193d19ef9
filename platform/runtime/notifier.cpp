/*
 * Keeps the wake-up in a shared State: a flag for a stored wake-up and a FIFO of waiting
 * completions with ids. signal() completes the front waiter or sets the flag. A new wait consumes
 * the flag or joins the queue with a cancel hook. wait_or() races a wait against another awaitable
 * in a parallel group, so a withdrawn wait shows up as an error code rather than an exception.
 */
#include "platform/runtime/notifier.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/runtime/pending_completion.h"

namespace orvane::runtime {

using WaitCompletion = detail::PendingCompletion<boost::system::error_code>;

struct Notifier::State {
  struct Waiter {
    std::uint64_t id;
    WaitCompletion done;
  };

  std::mutex mutex;
  bool stored = false;
  std::uint64_t next_id = 0;
  std::deque<Waiter> waiters;

  void cancel(std::uint64_t id) {
    WaitCompletion done;
    {
      std::lock_guard lock(mutex);
      // Search by id; a waiter already popped by signal() is not found, so a late cancel does
      // nothing.
      for (auto it = waiters.begin(); it != waiters.end(); ++it) {
        if (it->id == id) {
          done = std::move(it->done);
          waiters.erase(it);
          break;
        }
      }
    }
    if (done) done.complete(detail::aborted());
  }
};

Notifier::Notifier() : state_(std::make_shared<State>()) {}

Notifier::~Notifier() = default;

void Notifier::signal() {
  WaitCompletion done;
  {
    std::lock_guard lock(state_->mutex);
    // With nobody waiting, setting a flag that is already set is why extra signals change nothing.
    if (state_->waiters.empty()) {
      state_->stored = true;
      return;
    }
    done = std::move(state_->waiters.front().done);
    state_->waiters.pop_front();
  }
  done.complete({});
}

template <typename Token>
auto Notifier::async_wait(Token&& token) {
  auto initiate = [this](auto handler) {  // `this`, not the state: see PendingCompletion
    auto& state = state_;
    auto slot = asio::get_associated_cancellation_slot(handler);
    WaitCompletion done(std::move(handler));
    std::unique_lock lock(state->mutex);
    // Consuming the stored wake-up completes this wait at once and never queues it.
    if (state->stored) {
      state->stored = false;
      lock.unlock();
      done.complete({});
      return;
    }
    // The hook is in place before the waiter can be found and completed by another thread.
    auto id = state->next_id++;
    detail::on_cancel(slot, state, id);
    state->waiters.push_back({id, std::move(done)});
  };
  return asio::async_initiate<Token, void(boost::system::error_code)>(std::move(initiate), token);
}

asio::awaitable<void> Notifier::wait() { return async_wait(asio::use_awaitable); }

asio::awaitable<bool> Notifier::wait_or(asio::awaitable<void> other) {
  auto executor = co_await asio::this_coro::executor;
  // Bound to our executor: an operation without one would complete on Asio's system executor.
  auto [order, woken, other_failure] =
      co_await asio::experimental::make_parallel_group(
          async_wait(asio::bind_executor(executor, asio::deferred)),
          asio::co_spawn(executor, std::move(other), asio::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::deferred);
  // order[0] is the index of whichever finished first; 0 means the wait.
  if (order[0] == 0) {
    if (woken) throw boost::system::system_error(woken);  // we were cancelled ourselves
    co_return true;
  }
  // Here the wait lost and was withdrawn, so its operation_aborted is ignored and only a failure
  // of other itself is raised.
  if (other_failure) std::rethrow_exception(other_failure);
  co_return false;
}

}  // namespace orvane::runtime
