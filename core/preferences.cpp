#include "core/preferences.h"

namespace orvane::core {

Preferences default_preferences() { return Preferences{}; }

std::expected<void, std::string> validate_preferences(const Preferences& p) {
  const bool mode_ok = p.mode == "menu" || p.mode == "card";
  const bool interval_ok = p.display_interval_minutes >= 1 && p.display_interval_minutes <= 5;
  if (!mode_ok || !interval_ok || p.quiet_end > 23 || p.quiet_start > 23) {
    return std::unexpected(std::string(kInvalidPreferences));
  }
  return {};
}

}  // namespace orvane::core
