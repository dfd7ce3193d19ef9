/*
 * Decides whether the backend's security status allows removing a verified factor, as one boolean
 * from a chain of checks that stops at the first failure. Lookups return pointers, so a missing
 * member or a parent that is no object gives null and fails its test. The chain checks the
 * freshness window against `now`, then the factor_trust object: its flags, a null recovery, the
 * list of trusted factors, a settled bootstrap and the primary methods. Nothing is thrown or
 * reported; any unexpected shape just yields false.
 */
#include "desktop/account/factors/security_status.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <string_view>
#include <vector>

#include "desktop/account/epoch_seconds.h"
#include "platform/json/read.h"
#include "platform/runtime/rfc3339.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {
namespace {

// Values are compared byte for byte, so "Backup" or "first-setup" fail.
constexpr std::array<std::string_view, 3> kTrustSources = {"first_setup", "migration", "backup"};
constexpr std::array<std::string_view, 3> kSettledBootstraps = {"migration_required", "ineligible",
                                                                "consumed"};
// 'D' stands for a digit; every other character must be itself.
constexpr std::string_view kTrustTimeForm = "DDDD-DD-DDTDD:DD:DD.DDDDDDZ";

// A pointer keeps a missing member apart from a member that is JSON null; factor_trust_ok needs
// that to require "recovery" present and null.
const nlohmann::json* member(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// Only boolean true counts; 1 or the text "true" read as false.
bool is_true(const nlohmann::json& object, std::string_view name) {
  const auto* value = member(object, name);
  return value && value->is_boolean() && value->get<bool>();
}

bool text_among(const nlohmann::json* value, const auto& texts) {
  return value && value->is_string() &&
         std::ranges::find(texts, value->get_ref<const std::string&>()) != texts.end();
}

// The fixed pattern demands six fractional digits and a "Z" suffix: a time with three fractional
// digits is 24 characters against 27 and fails at once. parse_rfc3339 must then also accept the
// text, so digits in the right places are not enough alone.
bool is_trust_time(const nlohmann::json* value) {
  if (!value || !value->is_string()) return false;
  const auto& text = value->get_ref<const std::string&>();
  if (text.size() != kTrustTimeForm.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching std::isdigit as negative
    // values, which is undefined behaviour.
    bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kTrustTimeForm[i] == 'D' ? !digit : text[i] != kTrustTimeForm[i]) return false;
  }
  return runtime::parse_rfc3339(text).has_value();
}

// With now 1000 and fresh_seconds 600, fresh_until must be 1001 to 1600; 1000 or 1601 fail.
// saturating_add keeps now plus the window from wrapping near the top of the range.
bool fresh_window_ok(const nlohmann::json& status, std::uint64_t now) {
  const auto* seconds = member(status, "fresh_seconds");
  const auto* until = member(status, "fresh_until");
  if (!seconds || !until) return false;
  auto window = json::read_unsigned(*seconds, kMinFreshSeconds, kMaxFreshSeconds);
  auto end = json::read_unsigned(*until, 0, std::numeric_limits<std::uint64_t>::max());
  return window && end && *end > now && *end <= saturating_add(now, *window);
}

// Duplicates are found by comparing parsed Uuids rather than the texts; a linear search is enough
// for at most kMaxTrustedFactors entries.
bool trusted_factors_ok(const nlohmann::json* factors) {
  if (!factors || !factors->is_array() || factors->empty() ||
      factors->size() > kMaxTrustedFactors) {
    return false;
  }
  std::vector<runtime::Uuid> seen;
  for (const auto& factor : *factors) {
    const auto* id = member(factor, "factor_id");
    if (!id || !id->is_string()) return false;
    auto uuid = runtime::Uuid::parse(id->get_ref<const std::string&>());
    if (!uuid || std::ranges::find(seen, *uuid) != seen.end()) return false;
    seen.push_back(*uuid);
    if (!is_trust_time(member(factor, "trusted_at"))) return false;
    if (!text_among(member(factor, "source"), kTrustSources)) return false;
  }
  return true;
}

// Exact array equality: order counts, so ["password", "oauth"] fails, and so does any extra entry.
bool primary_methods_ok(const nlohmann::json* methods) {
  return methods && (*methods == nlohmann::json::array({"oauth"}) ||
                     *methods == nlohmann::json::array({"oauth", "password"}));
}

// "recovery" must be present and null; a missing member gives nullptr and fails, and so does any
// value.
bool factor_trust_ok(const nlohmann::json* trust) {
  if (!trust || !trust->is_object()) return false;
  const auto* recovery = member(*trust, "recovery");
  return is_true(*trust, "session_factor_trusted") && is_true(*trust, "provider_enrolled") &&
         recovery && recovery->is_null() && trusted_factors_ok(member(*trust, "trusted_factors")) &&
         text_among(member(*trust, "bootstrap"), kSettledBootstraps) &&
         primary_methods_ok(member(*trust, "primary_methods"));
}

}  // namespace

// && stops at the first false, so factor_trust is only examined once both flags and the freshness
// window pass.
bool validate_security_status(const nlohmann::json& status, std::uint64_t now) {
  return is_true(status, "fresh") && is_true(status, "enrolled") && fresh_window_ok(status, now) &&
         factor_trust_ok(member(status, "factor_trust"));
}

}  // namespace orvane::account
