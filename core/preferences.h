// Delivery preferences: their defaults and the test that a record is acceptable.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/error.h"

namespace orvane::core {

inline constexpr std::string_view kInvalidPreferences = "invalid_preferences";

struct Preferences {
  bool enabled = false;
  std::string mode = "menu";  // exactly "menu" or "card"
  std::uint8_t display_interval_minutes = 1;
  bool sound = true;
  bool quiet = false;
  std::uint8_t quiet_start = 22;  // hour of the day
  std::uint8_t quiet_end = 8;     // hour of the day

  friend bool operator==(const Preferences&, const Preferences&) = default;
};

Preferences default_preferences();

// Nothing is corrected or clamped: a record is accepted as it is, or refused with
// kInvalidPreferences (no field is named).
std::expected<void, std::string> validate_preferences(const Preferences& preferences);

// Reads a preferences object as stored and as sent by the workspace: any of the seven keys in
// any order, a missing key taking its default; an unknown or repeated key, a wrong type, or an
// interval or hour that is not a whole number from 0 to 255 is refused. Validation is separate.
json::Result<Preferences> read_preferences(const nlohmann::json& value);

// The record with its keys in declared order (the saved record keeps it; converting to
// nlohmann::json gives byte order).
nlohmann::ordered_json preferences_to_json(const Preferences& preferences);

}  // namespace orvane::core
