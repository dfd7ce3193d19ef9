/*
 * Keeps one pending step behind a mutex: before_next_fsync stores it, and the linker-wrapped fsync
 * takes it under the lock, runs it, then calls the real fsync.
 */
#include "testing/support/fsync_hook.h"

#include <mutex>
#include <utility>

extern "C" int __real_fsync(int fd);  // NOLINT(bugprone-reserved-identifier)

namespace orvane::testing_support {
namespace {

std::mutex& step_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& next_step() {
  static std::function<void()> step;
  return step;
}

}  // namespace

void before_next_fsync(std::function<void()> step) {
  std::lock_guard lock(step_mutex());
  next_step() = std::move(step);
}

}  // namespace orvane::testing_support

extern "C" int __wrap_fsync(int fd) {  // NOLINT(bugprone-reserved-identifier)
  std::function<void()> step;
  {
    std::lock_guard lock(orvane::testing_support::step_mutex());
    // Emptying the slot while taking it makes the step run only once.
    step = std::exchange(orvane::testing_support::next_step(), nullptr);
  }
  // Runs after the lock is released, so the step may itself call fsync or before_next_fsync
  // without deadlocking.
  if (step) step();
  return __real_fsync(fd);
}
