// An asynchronous lock: lock() suspends the task instead of blocking its thread, and grants
// the lock in the order of the requests (a release hands it straight to the longest waiter, so
// nobody barges in). The guard may move between tasks and threads and be released anywhere.
// The mutex must outlive its guards.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/runtime/asio.h"

namespace orvane::runtime {

class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept;
    ~Guard() { unlock(); }

    // Releases early; a second call does nothing.
    void unlock();
    bool owns_lock() const { return mutex_ != nullptr; }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
    AsyncMutex* mutex_ = nullptr;
  };

  AsyncMutex();
  ~AsyncMutex();
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Cancellable while waiting: a cancelled request leaves the queue and never holds the lock.
  asio::awaitable<Guard> lock();

  // Takes the lock only when it is free and nobody is queued; never waits.
  std::optional<Guard> try_lock();

 private:
  struct State;
  void release();
  std::shared_ptr<State> state_;
};

// A value that is only reached while holding its AsyncMutex.
template <typename T>
class AsyncGuarded {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : lock_(std::move(other.lock_)), value_(std::exchange(other.value_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      lock_ = std::move(other.lock_);
      value_ = std::exchange(other.value_, nullptr);
      return *this;
    }

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    void unlock() {
      lock_.unlock();
      value_ = nullptr;
    }

   private:
    friend class AsyncGuarded;
    Guard(AsyncMutex::Guard lock, T* value) : lock_(std::move(lock)), value_(value) {}
    AsyncMutex::Guard lock_;
    T* value_;
  };

  template <typename... Args>
  explicit AsyncGuarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

  asio::awaitable<Guard> lock() { co_return Guard(co_await mutex_.lock(), &value_); }

  std::optional<Guard> try_lock() {
    auto lock = mutex_.try_lock();
    if (!lock) return std::nullopt;
    return Guard(std::move(*lock), &value_);
  }

 private:
  AsyncMutex mutex_;
  T value_;
};

}  // namespace orvane::runtime
