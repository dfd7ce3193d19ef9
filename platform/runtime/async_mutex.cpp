/*
 * AsyncMutex over a shared State guarded by a std::mutex, which holds a locked flag and a FIFO of
 * waiters, each with an id and a pending completion. lock() grants at once when free and queues
 * otherwise. release() hands the lock to the front waiter without clearing locked, so waiters
 * exist only while the mutex is locked. Completions are invoked after the std::mutex is let go.
 */
#include "platform/runtime/async_mutex.h"

#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/runtime/pending_completion.h"

namespace orvane::runtime {

using GuardCompletion = detail::PendingCompletion<boost::system::error_code, AsyncMutex::Guard>;

struct AsyncMutex::State {
  struct Waiter {
    std::uint64_t id;
    GuardCompletion done;
  };

  std::mutex mutex;
  bool locked = false;
  std::uint64_t next_id = 0;
  std::deque<Waiter> waiters;

  // Cancel is reached through on_cancel with a waiter's id. An id that was already granted matches
  // nothing. A found waiter completes as aborted with an empty Guard, so it never holds the lock.
  void cancel(std::uint64_t id) {
    GuardCompletion done;
    {
      std::lock_guard lock(mutex);
      for (auto it = waiters.begin(); it != waiters.end(); ++it) {
        if (it->id == id) {
          done = std::move(it->done);
          waiters.erase(it);
          break;
        }
      }
    }
    if (done) done.complete(detail::aborted(), Guard());
  }
};

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    // The lock held now is released before the other's is taken over; the self-check keeps
    // self-assignment from dropping the lock held.
    unlock();
    mutex_ = std::exchange(other.mutex_, nullptr);
  }
  return *this;
}

void AsyncMutex::Guard::unlock() {
  if (auto* mutex = std::exchange(mutex_, nullptr)) mutex->release();
}

AsyncMutex::AsyncMutex() : state_(std::make_shared<State>()) {}

AsyncMutex::~AsyncMutex() = default;

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  auto initiate = [this](auto handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    GuardCompletion done(std::move(handler));
    std::unique_lock lock(state_->mutex);
    if (!state_->locked) {
      state_->locked = true;
      lock.unlock();
      done.complete({}, Guard(this));
      return;
    }
    // The id is registered and queued while State's mutex is held, so a cancel, which takes that
    // mutex, cannot search the queue before the waiter is in it.
    auto id = state_->next_id++;
    detail::on_cancel(slot, state_, id);
    state_->waiters.push_back({id, std::move(done)});
  };
  return asio::async_initiate<decltype(asio::use_awaitable),
                              void(boost::system::error_code, Guard)>(std::move(initiate),
                                                                      asio::use_awaitable);
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  std::lock_guard lock(state_->mutex);
  if (state_->locked) return std::nullopt;
  state_->locked = true;
  return Guard(this);
}

void AsyncMutex::release() {
  GuardCompletion next;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->waiters.empty()) {
      state_->locked = false;
      return;
    }
    // Ownership passes directly to the first waiter: the lock stays taken.
    next = std::move(state_->waiters.front().done);
    state_->waiters.pop_front();
  }
  next.complete({}, Guard(this));
}

}  // namespace orvane::runtime
