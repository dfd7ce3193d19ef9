#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::runtime {

// RFC 3339 date-times, written as "2026-03-04T05:06:07+00:00": the fraction of a second only
// when there is one, with the fewest of 3, 6 or 9 digits that show it exactly, and the offset
// always as +HH:MM or -HH:MM (never "Z").
std::string format_rfc3339_utc(std::chrono::system_clock::time_point time);
std::string format_rfc3339_local(std::chrono::system_clock::time_point time);

// The local time zone's offset from UTC at `time`, rounded to whole minutes (0 when the zone
// cannot be read). Local wall-clock time is `time` plus this offset.
std::chrono::minutes local_utc_offset(std::chrono::system_clock::time_point time);

// Reads an RFC 3339 date-time: "T" or "t", any number of fraction digits (kept to the
// nanosecond), "Z", "z" or a numeric offset. Calendar dates are checked (no 31 April, 29
// February only in leap years). A leap second (:60) counts as the first instant of the next
// minute. Fails for anything else and for instants the system clock cannot represent.
std::expected<std::chrono::system_clock::time_point, std::string> parse_rfc3339(
    std::string_view text);

}  // namespace orvane::runtime
