#include "decoder-service/watchdog.h"

#include <unistd.h>

#include <thread>

namespace orvane::decoder_service {

bool OVDecodeWatchdog::mark_finished() {
  std::lock_guard guard(lock_);
  const bool was_finished = finished_;
  finished_ = true;
  return !was_finished;
}

bool OVDecodeWatchdog::finish() {
  const bool won = mark_finished();
  changed_.notify_all();
  return won;
}

bool OVDecodeWatchdog::claim_timeout() { return mark_finished(); }

void OVDecodeWatchdog::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  changed_.wait_until(guard, deadline, [this] { return finished_; });
}

std::shared_ptr<OVDecodeWatchdog> arm_watchdog(std::chrono::steady_clock::time_point deadline) {
  auto watchdog = std::make_shared<OVDecodeWatchdog>();
  std::thread([watchdog, deadline] {
    watchdog->wait_until(deadline);
    if (watchdog->claim_timeout()) _exit(kWatchdogExitStatus);  // no clean-up, no reply
  }).detach();
  return watchdog;
}

}  // namespace orvane::decoder_service
