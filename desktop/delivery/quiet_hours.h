#pragma once

#include "core/preferences.h"

namespace orvane::delivery {

// Quiet hours are in force at this local hour (0 to 23). A start later than the end wraps past
// midnight; equal hours mean no quiet hours at all.
bool quiet_hours_in_force(const core::Preferences& preferences, int hour);

}  // namespace orvane::delivery
