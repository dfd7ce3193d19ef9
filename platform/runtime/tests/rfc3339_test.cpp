/*
 * Tests RFC 3339 formatting and parsing. format_rfc3339_utc writes a +00:00 offset and only as
 * many fraction digits as needed. format_rfc3339_local applies the process time zone taken from
 * TZ, and parse_rfc3339 returns a time_point or an error. The TimeZone fixture sets TZ for one
 * test and restores it in TearDown, so later tests see the original zone. Parsing is checked
 * against accepted forms, refused forms and a round trip of formatted text.
 */
#include "platform/runtime/rfc3339.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orvane::runtime {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Builds a UTC time point from a calendar date plus a duration since midnight; for example,
// 2026-03-04 plus 5h 6min 7s gives 05:06:07 that day.
system_clock::time_point at(year_month_day date, nanoseconds since_midnight = 0ns) {
  return system_clock::time_point{sys_days{date}.time_since_epoch() + since_midnight};
}

// Sets TZ for one test, in POSIX form so that no zone database is needed.
class TimeZone : public ::testing::Test {
 protected:
  // tzset after setenv makes the C library reread TZ before the next local-time conversion.
  void use(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Restores the TZ saved at construction, or unsets it if there was none, then rereads it.
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Copied into a string when the fixture is built, before use can change TZ.
  std::optional<std::string> saved_ =
      std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST(Rfc3339, UtcWithTheFewestFractionDigits) {
  const auto day = 2026y / March / 4;
  const nanoseconds clock = 5h + 6min + 7s;
  struct Case {
    system_clock::time_point time;
    std::string_view text;
  };
  // Fraction digits come in groups of three: 120 ms prints .120, 123400 µs prints .123400, 1 ns
  // prints all nine digits, and a whole second prints none. 500 ms before the epoch prints as
  // 23:59:59.500 on the previous day.
  for (const Case& c : {
           Case{system_clock::time_point{}, "1970-01-01T00:00:00+00:00"},
           Case{at(day, clock), "2026-03-04T05:06:07+00:00"},
           Case{at(day, clock + 120ms), "2026-03-04T05:06:07.120+00:00"},
           Case{at(day, clock + 123400us), "2026-03-04T05:06:07.123400+00:00"},
           Case{at(day, clock + 1ns), "2026-03-04T05:06:07.000000001+00:00"},
           Case{at(2024y / February / 29, 23h + 59min + 59s + 999ms),
                "2024-02-29T23:59:59.999+00:00"},
           Case{system_clock::time_point{} - 500ms, "1969-12-31T23:59:59.500+00:00"},
       }) {
    EXPECT_EQ(format_rfc3339_utc(c.time), c.text);
  }
}

TEST_F(TimeZone, LocalOffsetFollowsTheZoneAndItsSummerTime) {
  // A winter noon UTC is 13:00 at +01:00, and a July noon is 14:00 at +02:00, as the expectations
  // show.
  use("CET-1CEST,M3.5.0,M10.5.0/3");
  const auto winter = at(2026y / January / 15, 12h + 250ms);
  const auto summer = at(2026y / July / 15, 12h);
  EXPECT_EQ(local_utc_offset(winter), 60min);
  EXPECT_EQ(format_rfc3339_local(winter), "2026-01-15T13:00:00.250+01:00");
  EXPECT_EQ(format_rfc3339_local(summer), "2026-07-15T14:00:00+02:00");
  EXPECT_EQ(format_rfc3339_utc(summer), "2026-07-15T12:00:00+00:00");
}

TEST_F(TimeZone, NegativeHalfHourOffsetCrossesMidnight) {
  // A zone 3 h 30 min behind UTC, so 01:00 UTC on January 1 becomes 21:30 the previous day with
  // offset -03:30.
  use("NST3:30");
  EXPECT_EQ(format_rfc3339_local(at(2026y / January / 1, 1h)), "2025-12-31T21:30:00-03:30");
}

TEST_F(TimeZone, UtcZoneWritesPlusZero) {
  use("UTC0");
  // The offset for UTC is written as +00:00, not Z.
  EXPECT_EQ(format_rfc3339_local(at(2026y / May / 1)), "2026-05-01T00:00:00+00:00");
}

TEST(Rfc3339, ParsesDateTimes) {
  const auto base = at(2026y / March / 4, 5h + 6min + 7s);
  struct Case {
    std::string_view text;
    system_clock::time_point time;
  };
  // Lower-case t and z are accepted. An offset is removed, so 06:06:07+01:00 is 05:06:07 UTC.
  // Digits past nine are dropped, so .1234567891 gives 123456789 ns. Second 60 maps to the next
  // midnight.
  for (const Case& c : {
           Case{"2026-03-04T05:06:07Z", base},
           Case{"2026-03-04t05:06:07z", base},
           Case{"2026-03-04T06:06:07+01:00", base},
           Case{"2026-03-04T01:36:07-03:30", base},
           Case{"2026-03-04T05:06:07.123456Z", base + 123456us},
           Case{"2026-03-04T05:06:07.5+00:00", base + 500ms},
           Case{"2026-03-04T05:06:07.1234567891Z", base + 123456789ns},
           Case{"2024-02-29T00:00:00.000000Z", at(2024y / February / 29)},
           Case{"2016-12-31T23:59:60Z", at(2017y / January / 1)},
       }) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_rfc3339(c.text);
    // The error is streamed so that a failure shows why the text was refused.
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(*parsed, c.time);
  }
}

TEST(Rfc3339, RefusesWhatIsNotADateTime) {
  // All of these must be refused: the parser needs a full date, T, time and offset with exact
  // field widths and in-range values, and nothing after the offset.
  for (std::string_view text : {
           "", "2026-03-04",
           "2026-03-04T05:06:07",        // no offset
           "2026-03-04 05:06:07Z",       // space instead of T
           "2026-3-04T05:06:07Z",        // one-digit month
           "2026-13-01T00:00:00Z",       // month 13
           "2026-04-31T00:00:00Z",       // 31 April
           "2023-02-29T00:00:00Z",       // not a leap year
           "2026-03-04T24:00:00Z",       // hour 24
           "2026-03-04T05:60:00Z",       // minute 60
           "2026-03-04T05:06:61Z",       // second 61
           "2026-03-04T05:06:07.Z",      // empty fraction
           "2026-03-04T05:06:07+0100",   // offset without colon
           "2026-03-04T05:06:07+01:60",  // offset minute 60
           "2026-03-04T05:06:07+24:00",  // offset hour 24
           "2026-03-04T05:06:07Z ",      // trailing text
           "+2026-03-04T05:06:07Z",
           "9999-12-31T23:59:59Z",  // beyond the system clock
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_rfc3339(text).has_value());
  }
}

TEST(Rfc3339, FormattedTextParsesBack) {
  const auto time = at(2026y / December / 15, 12h + 34min + 56s + 789012345ns);
  // Formatting keeps all nine fraction digits here (789012345 ns), so parsing must give back the
  // exact time point.
  EXPECT_EQ(parse_rfc3339(format_rfc3339_utc(time)).value(), time);
}

}  // namespace
}  // namespace orvane::runtime
