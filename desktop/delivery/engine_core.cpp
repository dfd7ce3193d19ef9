/*
 * Turns one pass's preferences and sampled conditions into decisions. decide builds the
 * eligibility sample and stop flags, and resets the server check on certain changes.
 * reason_to_wait picks the first reason the engine must wait. respond_to_menu maps a status-menu
 * choice and a click to actions. EngineCore keeps the last generation seen, the previous
 * eligibility, the server check and the last announced reason across passes. decide should run
 * before reason_to_wait, which reads the server check decide may have reset.
 */
#include "desktop/delivery/engine_core.h"

#include "desktop/delivery/quiet_hours.h"
#include "desktop/native/codes.h"
#include "desktop/shell/delivery_generation.h"

namespace orvane::delivery {
namespace {

// The first rule that holds gives the reason; none when no rule holds.
std::optional<std::string_view> first_reason(const core::Preferences& preferences,
                                             const PassConditions& conditions,
                                             const PassFlags& flags, const ServerCheck& check) {
  // Order decides the announced reason. A locked machine during quiet hours reports "quiet hours",
  // and a paused engine reports the pause before anything else.
  const EligibilitySample& sample = flags.sample;
  if (!preferences.enabled) return "ads are paused";
  if (conditions.test_delivery) return "test delivery is running";
  if (conditions.policy_review) return "waiting for policy review";
  if (!conditions.macos_supported) {
    return "macOS outside the reviewed security baseline; update macOS to resume ads";
  }
  if (sample.quiet) return "quiet hours";
  if (!sample.awake) return "computer is asleep; ads will resume after waking";
  if (!sample.unlocked) return "screen is locked; ads will resume after unlocking";
  if (!sample.recently_active) return "waiting for recent keyboard or mouse activity";
  if (preferences.mode == "menu" && !sample.menu_bar_available) {
    return "menu bar is hidden or crowded; waiting until it is available";
  }
  if (!conditions.display_interval_elapsed) return "waiting for the selected display interval";
  // The server check comes last, so it is reported only when every other rule passes.
  if (!check.due(conditions.now_ms)) return "waiting for the next server check";
  return std::nullopt;
}

}  // namespace

MenuResponse respond_to_menu(const NativeSample& sample, RunningTasks running) {
  MenuResponse response;
  // The raw code is cast, and a value matching no enumerator falls to default and does nothing.
  switch (static_cast<native::ControlAction>(sample.control_action)) {
    case native::ControlAction::open_app:
      response.action = MenuAction::reveal;
      break;
    case native::ControlAction::pause:
      response.action = MenuAction::pause;
      break;
    case native::ControlAction::quit:
      // Quit returns at once, so a click in the same sample is not turned into an offer.
      response.action = MenuAction::quit;
      return response;
    case native::ControlAction::resume:
      // A resume while the last one runs leaves the action as none rather than queueing another.
      if (!running.resume) response.action = MenuAction::resume;
      break;
    default:
      break;
  }
  // The click is handled alongside any choice but quit, including pause. While an offer request
  // runs, the click is dropped, not deferred.
  if (sample.clicked_placement && !running.offer) {
    response.offer_placement = sample.clicked_placement;
  }
  return response;
}

bool WaitingReason::change_to(std::string_view text) {
  if (text == current_) return false;
  current_ = text;
  return true;
}

PassFlags EngineCore::decide(const core::Preferences& preferences,
                             const PassConditions& conditions) {
  PassFlags flags;
  flags.sample =
      split_status(conditions.status, quiet_hours_in_force(preferences, conditions.local_hour));
  const EligibilitySample& sample = flags.sample;
  // Narrower than first_reason: eligibility ignores visibility, policy review, macOS support, the
  // display interval and the server check.
  flags.eligible = !sample.quiet && preferences.enabled && sample.unlocked && sample.awake &&
                   sample.recently_active &&
                   (preferences.mode != "menu" || sample.menu_bar_available) &&
                   !conditions.test_delivery;

  // Only the rising edge of eligibility resets the check, so staying eligible does not reset it on
  // every pass; a generation change or restored network also resets it.
  if (conditions.generation != last_seen_generation_ ||
      (flags.eligible && !previous_eligibility_) || sample.network_restored) {
    server_check_.reset();
  }
  last_seen_generation_ = conditions.generation;
  previous_eligibility_ = flags.eligible;

  // hard_stop needs less than eligibility: recent activity and the menu bar matter only to
  // stop_display.
  const bool may_run = preferences.enabled && sample.awake && sample.unlocked && !sample.quiet;
  flags.hard_stop = !may_run || conditions.test_delivery;
  flags.stop_display = !flags.eligible || sample.dismissed || sample.interrupted;
  return flags;
}

std::optional<std::string_view> EngineCore::reason_to_wait(const core::Preferences& preferences,
                                                           const PassConditions& conditions,
                                                           const PassFlags& flags) {
  auto reason = first_reason(preferences, conditions, flags, server_check_);
  // The reason is forgotten only when nothing blocks and delivery is enabled under this
  // generation, so the next blocking reason is announced afresh.
  if (!reason && shell::DeliveryGeneration::is_enabled(conditions.generation)) {
    waiting_reason_.clear();
  }
  return reason;
}

bool EngineCore::may_sleep(std::uint64_t generation) const {
  return !shell::DeliveryGeneration::is_enabled(generation);
}

}  // namespace orvane::delivery
