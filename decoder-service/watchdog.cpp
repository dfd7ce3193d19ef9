#include "decoder-service/watchdog.h"

#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace orvane::decoder_service {
namespace {

// The deadlines of every armed watchdog, in order, served by one thread for the life of the
// process, as a timer queue would: arming starts no thread of its own, and a decode that
// finishes first wakes nobody (its entry is dropped at its deadline).
class WatchdogTimers {
 public:
  void schedule(std::chrono::steady_clock::time_point deadline,
                std::shared_ptr<OVDecodeWatchdog> watchdog) {
    std::lock_guard guard(lock_);
    if (!started_) {
      std::thread([this] { serve(); }).detach();  // throws when no thread can be had
      started_ = true;
    }
    const bool earliest = due_.empty() || deadline < due_.begin()->first;
    due_.emplace(deadline, std::move(watchdog));
    if (earliest) changed_.notify_one();
  }

 private:
  [[noreturn]] void serve() {
    std::unique_lock guard(lock_);
    for (;;) {
      if (due_.empty()) {
        changed_.wait(guard);
        continue;
      }
      const auto first = due_.begin();
      if (std::chrono::steady_clock::now() < first->first) {
        changed_.wait_until(guard, first->first);
        continue;
      }
      const std::shared_ptr<OVDecodeWatchdog> watchdog = std::move(first->second);
      due_.erase(first);
      guard.unlock();
      if (watchdog->claim_timeout()) _exit(kWatchdogExitStatus);  // no clean-up, no reply
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<OVDecodeWatchdog>> due_;
  bool started_ = false;
};

// Never destroyed: its thread waits on it until the process ends.
WatchdogTimers& timers() {
  static auto* const timers = new WatchdogTimers;
  return *timers;
}

}  // namespace

bool OVDecodeWatchdog::mark_finished() {
  std::lock_guard guard(lock_);
  const bool was_finished = finished_;
  finished_ = true;
  return !was_finished;
}

bool OVDecodeWatchdog::finish() { return mark_finished(); }

bool OVDecodeWatchdog::claim_timeout() { return mark_finished(); }

std::shared_ptr<OVDecodeWatchdog> arm_watchdog(std::chrono::steady_clock::time_point deadline) {
  auto watchdog = std::make_shared<OVDecodeWatchdog>();
  timers().schedule(deadline, watchdog);
  return watchdog;
}

}  // namespace orvane::decoder_service
