// The decisions of one engine pass, without clocks, locks or the native layer: the loop feeds in
// what it sampled and carries out what comes back, so every rule here runs the same in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/preferences.h"
#include "desktop/delivery/eligibility.h"
#include "desktop/delivery/server_check.h"

namespace orvane::delivery {

// One poll of the native layer: status mask, the clicked placement and the status-menu choice.
struct NativeSample {
  std::uint32_t status = 0;
  std::optional<std::string> clicked_placement = std::nullopt;
  std::uint32_t control_action = 0;  // a ControlAction code as read; unknown codes do nothing
};

enum class MenuAction { none, reveal, pause, quit, resume };

struct MenuResponse {
  MenuAction action = MenuAction::none;
  std::optional<std::string> offer_placement =
      std::nullopt;  // start an offer request for this placement
};

// Whether the last offer request and the last resume that the engine started are still running.
struct RunningTasks {
  bool offer = false;
  bool resume = false;
};

// The status-menu choice and the click of one sample. A resume while one is running and a click
// while an offer request is running are dropped; after quit nothing else happens.
MenuResponse respond_to_menu(const NativeSample& sample, RunningTasks running);

// The waiting reason last announced, so each change is announced once.
class WaitingReason {
 public:
  // False when `text` is already the current reason; otherwise it becomes the current one.
  bool change_to(std::string_view text);
  void clear() { current_.clear(); }
  const std::string& current() const { return current_; }

 private:
  std::string current_;
};

// What a pass reads after obeying the menu. `now_ms` is engine time.
struct PassConditions {
  std::uint64_t now_ms = 0;
  int local_hour = 0;
  std::uint32_t status = 0;
  std::uint64_t generation = 0;
  bool test_delivery = false;
  bool policy_review = false;
  bool macos_supported = true;
  bool display_interval_elapsed = true;
};

struct PassFlags {
  EligibilitySample sample;
  bool eligible = false;
  bool hard_stop = false;     // placement work must end at once
  bool stop_display = false;  // a placement must not be shown or kept
};

class EngineCore {
 public:
  explicit EngineCore(std::uint64_t start_generation) : last_seen_generation_(start_generation) {}

  // Eligibility, the server-check resets and the stop flags of one pass. `preferences` is the
  // pass's copy, with `enabled` already false when the pass obeyed a pause.
  PassFlags decide(const core::Preferences& preferences, const PassConditions& conditions);

  // Once the placement records have moved, with nothing under way: the reason the engine
  // waits, to be announced through set_waiting_reason; none when the engine may ask for a
  // placement (the current reason is then forgotten) or delivery is paused without a reason.
  std::optional<std::string_view> reason_to_wait(const core::Preferences& preferences,
                                                 const PassConditions& conditions,
                                                 const PassFlags& flags);

  // Between passes the engine waits only for a wake-up, with no timer, when delivery is paused.
  bool may_sleep(std::uint64_t generation) const;

  ServerCheck& server_check() { return server_check_; }
  WaitingReason& waiting_reason() { return waiting_reason_; }

 private:
  std::uint64_t last_seen_generation_;
  bool previous_eligibility_ = false;
  ServerCheck server_check_;
  WaitingReason waiting_reason_;
};

}  // namespace orvane::delivery
