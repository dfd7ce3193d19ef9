/*
 * Tracks the last shown ad. mark_ad_shown restarts the interval on elapsed time and saves the wall
 * time. display_interval_elapsed compares the time since then with the chosen interval.
 */
#include "desktop/delivery/last_display.h"

#include <chrono>
#include <cstdint>

#include "desktop/delivery/engine_time.h"

namespace orvane::delivery {

bool display_interval_elapsed(shell::AppState& state, const core::Preferences& preferences) {
  const shell::LastShown shown = state.last_shown.with([](shell::LastShown& s) { return s; });
  if (!shown.present) return true;
  // carried_ms adds time carried from before taken_at_ms. Carried 60000, taken at 1000 and now
  // 121000 gives 180000, enough for a 3-minute interval.
  const std::uint64_t elapsed =
      saturating_add(shown.carried_ms, saturating_sub(state.elapsed_ms(), shown.taken_at_ms));
  // The minutes are widened to 64 bits before multiplying.
  return elapsed >= std::uint64_t{preferences.display_interval_minutes} * 60'000;
}

std::expected<void, std::string> mark_ad_shown(shell::AppState& state) {
  const std::uint64_t taken_at = state.elapsed_ms();
  state.last_shown.with([&](shell::LastShown& shown) {
    // The in-memory record changes before the save, so a failed write still restarts the interval;
    // the write's error is returned.
    shown = shell::LastShown{.present = true, .taken_at_ms = taken_at, .carried_ms = 0};
  });
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
      state.clock.wall_now().time_since_epoch());
  // A wall clock before the epoch is saved as 0.
  const std::uint64_t wall_ms =
      since_epoch.count() > 0 ? static_cast<std::uint64_t>(since_epoch.count()) : 0;
  return state.saved.with([&](shell::Saved& saved) {
    saved.last_ad_shown_at_ms = wall_ms;
    return shell::write_saved_record(state.saved_path, saved);
  });
}

}  // namespace orvane::delivery
