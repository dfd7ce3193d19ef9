// The backend's security status as the removal of a verified factor requires it: a session
// verified recently, and the account's factor trust in order.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace orvane::account {

inline constexpr std::uint64_t kMinFreshSeconds = 60;
inline constexpr std::uint64_t kMaxFreshSeconds = 7'200;
inline constexpr std::size_t kMaxTrustedFactors = 3;

// True only when every rule holds: "fresh" and "enrolled" true; "fresh_seconds" from 60 to
// 7200 and "fresh_until" after `now` (seconds since the epoch) by at most that; "factor_trust"
// with the session's factor trusted, the provider enrolled and "recovery" null, 1 to 3
// trusted factors of distinct UUIDs, each trusted at a "YYYY-MM-DDTHH:MM:SS.ffffffZ" time from
// a known source, a settled bootstrap, and the primary methods ["oauth"] or
// ["oauth", "password"].
bool validate_security_status(const nlohmann::json& status, std::uint64_t now);

}  // namespace orvane::account
