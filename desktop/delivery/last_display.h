// The time of the last display, which the display interval counts from.
#pragma once

#include <expected>
#include <string>

#include "core/preferences.h"
#include "desktop/shell/app_state.h"

namespace orvane::delivery {

// True when nothing was shown yet, or when the chosen interval has passed since the last
// display, counting the time carried over from the previous run.
bool display_interval_elapsed(shell::AppState& state, const core::Preferences& preferences);

// Records a display now, in memory and in the saved record (written while its lock is held).
std::expected<void, std::string> mark_ad_shown(shell::AppState& state);

}  // namespace orvane::delivery
