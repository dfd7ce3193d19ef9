/*
 * Builds, checks, reads and writes the delivery preferences record. read_preferences only parses:
 * it refuses unknown keys and wrongly typed members and leaves absent ones at their defaults.
 * validate_preferences is the separate step that enforces the mode and the ranges, and
 * preferences_to_json writes the seven fields back in declared order.
 */
#include "core/preferences.h"

#include "platform/json/object_reader.h"

namespace orvane::core {

Preferences default_preferences() { return Preferences{}; }

std::expected<void, std::string> validate_preferences(const Preferences& p) {
  // Mode is compared exactly, so a different case or a trailing space fails. The interval must be
  // 1 to 5 and each hour 0 to 23; equal start and end hours are allowed.
  const bool mode_ok = p.mode == "menu" || p.mode == "card";
  const bool interval_ok = p.display_interval_minutes >= 1 && p.display_interval_minutes <= 5;
  if (!mode_ok || !interval_ok || p.quiet_end > 23 || p.quiet_start > 23) {
    return std::unexpected(std::string(kInvalidPreferences));
  }
  return {};
}

json::Result<Preferences> read_preferences(const nlohmann::json& value) {
  auto object = json::ObjectReader::open(value);
  if (!object) return std::unexpected(object.error());
  if (auto only = object->allow_only({"enabled", "mode", "display_interval_minutes", "sound",
                                      "quiet", "quiet_start", "quiet_end"});
      !only) {
    return std::unexpected(only.error());
  }
  // Each member starts at its default; integers are read in full width and range-checked
  // before they are narrowed to 8 bits, so 256 can never become 0.
  Preferences p = default_preferences();
  json::Result<void> status;
  // After the first failure each later call returns at once, so the first refused key is the one
  // reported.
  auto take = [&]<class T>(std::string_view key, T& field) {
    if (!status) return;
    // Passing the current field as the fallback is what leaves a missing key at its default.
    auto member = object->optional<T>(key, field);
    if (member) {
      field = std::move(*member);
    } else {
      status = std::unexpected(member.error());
    }
  };
  take("enabled", p.enabled);
  take("mode", p.mode);
  take("display_interval_minutes", p.display_interval_minutes);
  take("sound", p.sound);
  take("quiet", p.quiet);
  take("quiet_start", p.quiet_start);
  take("quiet_end", p.quiet_end);
  if (!status) return std::unexpected(status.error());
  return p;
}

nlohmann::ordered_json preferences_to_json(const Preferences& p) {
  nlohmann::ordered_json out;
  out["enabled"] = p.enabled;
  out["mode"] = p.mode;
  out["display_interval_minutes"] = p.display_interval_minutes;
  out["sound"] = p.sound;
  out["quiet"] = p.quiet;
  out["quiet_start"] = p.quiet_start;
  out["quiet_end"] = p.quiet_end;
  return out;
}

}  // namespace orvane::core
