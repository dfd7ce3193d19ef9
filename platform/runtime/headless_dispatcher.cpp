/*
 * Queues closures under a mutex from any thread; the main thread swaps out the whole queue and
 * runs that batch, so closures posted meanwhile wait for the next run_pending().
 */
#include "platform/runtime/headless_dispatcher.h"

#include <cassert>

namespace orvane::runtime {

HeadlessDispatcher::HeadlessDispatcher() : main_thread_(std::this_thread::get_id()) {}

HeadlessDispatcher::~HeadlessDispatcher() { drop_pending(); }

void HeadlessDispatcher::post(std::move_only_function<void()> closure) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(closure));
}

bool HeadlessDispatcher::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

std::deque<std::move_only_function<void()>> HeadlessDispatcher::take_all() {
  std::lock_guard lock(mutex_);
  return std::exchange(queue_, {});
}

std::size_t HeadlessDispatcher::run_pending() {
  assert(is_main_thread());
  // The batch is taken before anything runs, so the lock is not held while closures run, and a
  // closure can post again without deadlock.
  auto batch = take_all();
  for (auto& closure : batch) {
    closure();
    closure = nullptr;  // what it captured is released right after it ran
  }
  return batch.size();
}

std::size_t HeadlessDispatcher::drop_pending() {
  // Destroyed outside the lock: a closure's captures may post again.
  return take_all().size();
}

std::size_t HeadlessDispatcher::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace orvane::runtime
