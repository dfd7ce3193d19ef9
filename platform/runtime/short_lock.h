// A short lock: a std::mutex around a small value, held for a few statements only. It blocks
// the thread, so it is never held across a co_await or any other wait (a task that suspended
// while holding it would stall every thread that wants it, and could resume on another
// thread than the one that locked). Take it inside a plain block or through with().
#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

namespace orvane::runtime {

template <typename T>
class ShortLock {
 public:
  class Access {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class ShortLock;
    Access(std::mutex& mutex, T* value) : lock_(mutex), value_(value) {}
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  template <typename... Args>
  explicit ShortLock(Args&&... args) : value_(std::forward<Args>(args)...) {}

  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;

  // Holds the lock until the accessor goes out of scope.
  [[nodiscard]] Access lock() { return Access(mutex_, &value_); }

  // Runs fn(T&) under the lock and returns its result.
  template <typename Fn>
  std::invoke_result_t<Fn, T&> with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return std::forward<Fn>(fn)(value_);
  }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace orvane::runtime
