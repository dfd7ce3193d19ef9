/*
 * Writes and reads RFC 3339 date-times. Both formatters go through format_with_offset, which
 * shifts the instant by the offset, splits the shifted time into a calendar date, a time of day
 * and a nanosecond remainder, and prints them followed by the offset. Parsing moves one cursor
 * through the text with digits, expect and read_offset, and each of them advances it only on
 * success. Only after the whole text is consumed does the parser check the calendar and the field
 * ranges and build the instant in UTC.
 */
#include "platform/runtime/rfc3339.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace orvane::runtime {
namespace {

using std::chrono::system_clock;
using Nanoseconds = std::chrono::sys_time<std::chrono::nanoseconds>;

// The offset is added before the split so that the printed fields are the local wall-clock ones:
// 23:30 UTC with +01:00 becomes 00:30 of the next day.
std::string format_with_offset(system_clock::time_point time, std::chrono::minutes offset) {
  const Nanoseconds local = std::chrono::time_point_cast<std::chrono::nanoseconds>(time) + offset;
  // floor, not truncation, puts instants before 1970 on the day they fall in, so the time of day
  // and the remainder stay non-negative.
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::seconds>(local - day)};
  // The part below a whole second, from 0 to 999,999,999 ns.
  const long long nanos = (local - std::chrono::floor<std::chrono::seconds>(local)).count();

  char text[64];
  int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()));
  // The shortest exact fraction is chosen: 500,000,000 ns prints as .500, 120,000 ns as .000120,
  // and 1,500 ns as .000001500. A zero remainder prints no fraction at all.
  if (nanos % 1'000'000 == 0 && nanos != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%03lld", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0 && nanos != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%06lld", nanos / 1'000);
  } else if (nanos != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%09lld", nanos);
  }
  // Sign and magnitude are handled separately, so -90 minutes prints as -01:30 and not with a sign
  // on each field.
  const long long minutes = offset.count();
  const long long magnitude = std::llabs(minutes);
  length += std::snprintf(text + length, sizeof text - length, "%c%02lld:%02lld",
                          minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return std::string(text, static_cast<std::size_t>(length));
}

// Reads exactly `count` ASCII digits at `pos`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count) {
  // Running past the end fails before anything is read, and pos moves only when all digits were
  // read, so a failure leaves the cursor where it was.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return value;
}

// Consumes one character if it is any of choices; at the end of the text or on any other character
// it fails without moving pos.
bool expect(std::string_view text, std::size_t& pos, std::string_view choices) {
  if (pos >= text.size() || choices.find(text[pos]) == std::string_view::npos) return false;
  ++pos;
  return true;
}

std::optional<std::chrono::seconds> read_offset(std::string_view text, std::size_t& pos) {
  // The offset is returned in seconds so that the parser can subtract it directly from a
  // sys_seconds value.
  if (expect(text, pos, "Zz")) return std::chrono::seconds{0};
  // The end check has to come first, because the sign is read from text[pos] before expect
  // consumes it.
  if (pos >= text.size()) return std::nullopt;
  const bool negative = text[pos] == '-';
  if (!expect(text, pos, "+-")) return std::nullopt;
  const auto hours = digits(text, pos, 2);
  if (!hours || *hours > 23 || !expect(text, pos, ":")) return std::nullopt;
  const auto minutes = digits(text, pos, 2);
  if (!minutes || *minutes > 59) return std::nullopt;
  const std::chrono::seconds offset = std::chrono::hours{*hours} + std::chrono::minutes{*minutes};
  return negative ? -offset : offset;
}

}  // namespace

// tm_gmtoff is in seconds, and adding or subtracting 30 before the division rounds halves away
// from zero. For example, 19,830 s gives 19,860 / 60 = 331 minutes, and -19,830 s gives -331.
std::chrono::minutes local_utc_offset(system_clock::time_point time) {
  const time_t seconds = system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return std::chrono::minutes{0};
  const long gmtoff = local.tm_gmtoff;
  return std::chrono::minutes{(gmtoff >= 0 ? gmtoff + 30 : gmtoff - 30) / 60};
}

std::string format_rfc3339_utc(system_clock::time_point time) {
  return format_with_offset(time, std::chrono::minutes{0});
}

// The offset is taken at the instant being formatted, so a time on the other side of a
// daylight-saving change gets the offset in force at that time.
std::string format_rfc3339_local(system_clock::time_point time) {
  return format_with_offset(time, local_utc_offset(time));
}

std::expected<system_clock::time_point, std::string> parse_rfc3339(std::string_view text) {
  const auto invalid = [] { return std::unexpected(std::string("not an RFC 3339 date-time")); };
  std::size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || !expect(text, pos, "-")) return invalid();
  const auto month = digits(text, pos, 2);
  if (!month || !expect(text, pos, "-")) return invalid();
  const auto day = digits(text, pos, 2);
  if (!day || !expect(text, pos, "Tt")) return invalid();
  const auto hour = digits(text, pos, 2);
  if (!hour || !expect(text, pos, ":")) return invalid();
  const auto minute = digits(text, pos, 2);
  if (!minute || !expect(text, pos, ":")) return invalid();
  const auto second = digits(text, pos, 2);
  if (!second) return invalid();

  long long nanos = 0;
  if (expect(text, pos, ".")) {
    const std::size_t first = pos;
    // Each digit is weighted by a scale that starts at 100,000,000 and shrinks tenfold. For .25
    // that gives 2×100,000,000 + 5×10,000,000 = 250,000,000 ns. After the ninth digit the scale is
    // 0, so further digits are consumed but add nothing, which truncates.
    long long scale = 100'000'000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    // A dot with no digits after it is rejected.
    if (pos == first) return invalid();
  }
  const auto offset = read_offset(text, pos);
  // Any text left after the offset is rejected.
  if (!offset || pos != text.size()) return invalid();

  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // date.ok() rejects month 13, 31 April and 29 February outside leap years. A second of 60 passes
  // this check and simply adds 60 seconds, which carries into the next minute.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return invalid();

  // Subtracting the offset gives UTC; for example, 05:06:07+02:00 becomes 03:06:07.
  const std::chrono::sys_seconds utc = std::chrono::sys_days{date} + std::chrono::hours{*hour} +
                                       std::chrono::minutes{*minute} +
                                       std::chrono::seconds{*second} - *offset;
  // The system clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
  constexpr auto kLimit =
      std::chrono::duration_cast<std::chrono::seconds>(system_clock::duration::max());
  // Only whole seconds are compared here; the fraction, which is below one second, is added
  // afterwards.
  if (utc.time_since_epoch() >= kLimit || utc.time_since_epoch() <= -kLimit) {
    return std::unexpected(std::string("date-time out of range"));
  }
  return system_clock::time_point{utc.time_since_epoch() + std::chrono::nanoseconds{nanos}};
}

}  // namespace orvane::runtime
