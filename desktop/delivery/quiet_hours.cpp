/*
 * Example: start 22 and end 6 cover hours 23 and 3 but not 6; start 9 and end 17 cover 9 to 16.
 */
#include "desktop/delivery/quiet_hours.h"

namespace orvane::delivery {

bool quiet_hours_in_force(const core::Preferences& preferences, int hour) {
  const int start = preferences.quiet_start;
  const int end = preferences.quiet_end;
  if (!preferences.quiet || start == end) return false;
  if (start < end) return start <= hour && hour < end;
  return hour >= start || hour < end;
}

}  // namespace orvane::delivery
