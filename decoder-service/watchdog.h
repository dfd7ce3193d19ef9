// The decode watchdog: a decode that is still running 4 s after it took the gate ends the whole
// process with status 124, so a hung decode never outlives its deadline.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace orvane::decoder_service {

inline constexpr int kWatchdogExitStatus = 124;

// Whichever of finish and claim_timeout runs first wins; the other gets false. So a decode that
// ends exactly at the deadline either replies or the process exits, never both.
class OVDecodeWatchdog {
 public:
  // The decode ended: true when it beat the watchdog.
  bool finish();
  // The deadline passed: true when the decode had not finished (the caller then exits).
  bool claim_timeout();

 private:
  bool mark_finished();

  std::mutex lock_;
  bool finished_ = false;
};

// A watchdog that ends the process with kWatchdogExitStatus at the deadline unless finish()
// came first. Throws std::system_error when the one thread that serves every deadline cannot
// be started.
std::shared_ptr<OVDecodeWatchdog> arm_watchdog(std::chrono::steady_clock::time_point deadline);

}  // namespace orvane::decoder_service
