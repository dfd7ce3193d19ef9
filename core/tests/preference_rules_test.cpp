/*
 * Tests the preference rules and their helpers. Validation is checked with one changed field at a
 * time on top of the defaults, and prefers_dark_text around its switch from grey 117 to 118. The
 * JSON reader is checked for refusing mistyped and out-of-range members before narrowing, and
 * clear_policy_hold for both starting values. Each group reopens the namespace after its own
 * include.
 */
#include <gtest/gtest.h>

#include "core/preferences.h"
#include "core/text_colour.h"

namespace orvane::core {
namespace {

TEST(ValidatePreferences, AcceptsTheDefaults) {
  EXPECT_TRUE(validate_preferences(default_preferences()));
}

TEST(ValidatePreferences, ChecksModeIntervalAndHours) {
  struct Case {
    const char* what;
    void (*change)(Preferences&);
    bool valid;
  };
  // Each case changes a single field, so only that field can explain the result. The values 0/1,
  // 5/6 and 23/24 sit on both sides of each range.
  const Case cases[] = {
      {"interval 0", [](Preferences& p) { p.display_interval_minutes = 0; }, false},
      {"interval 1", [](Preferences& p) { p.display_interval_minutes = 1; }, true},
      {"interval 5", [](Preferences& p) { p.display_interval_minutes = 5; }, true},
      {"interval 6", [](Preferences& p) { p.display_interval_minutes = 6; }, false},
      {"start 0", [](Preferences& p) { p.quiet_start = 0; }, true},
      {"start 23", [](Preferences& p) { p.quiet_start = 23; }, true},
      {"start 24", [](Preferences& p) { p.quiet_start = 24; }, false},
      {"end 23", [](Preferences& p) { p.quiet_end = 23; }, true},
      {"end 24", [](Preferences& p) { p.quiet_end = 24; }, false},
      {"equal hours", [](Preferences& p) { p.quiet_start = p.quiet_end = 5; }, true},
      {"card", [](Preferences& p) { p.mode = "card"; }, true},
      {"MENU", [](Preferences& p) { p.mode = "MENU"; }, false},
      {"Card", [](Preferences& p) { p.mode = "Card"; }, false},
      {"cards", [](Preferences& p) { p.mode = "cards"; }, false},
      {"menu with space", [](Preferences& p) { p.mode = "menu "; }, false},
      {"empty mode", [](Preferences& p) { p.mode = ""; }, false},
  };
  for (const auto& c : cases) {
    // A fresh default record per case keeps one case's change from leaking into the next.
    Preferences p = default_preferences();
    c.change(p);
    auto result = validate_preferences(p);
    EXPECT_EQ(result.has_value(), c.valid) << c.what;
    if (!c.valid) {
      EXPECT_EQ(result.error(), kInvalidPreferences) << c.what;
    }
  }
}

TEST(PrefersDarkText, SwitchesBetweenGrey117And118) {
  struct Case {
    std::uint8_t r, g, b;
    bool dark;
  };
  // Pure red and green prefer dark text while pure blue does not, and the two greys place the
  // switch between 117 and 118.
  const Case cases[] = {
      {255, 255, 255, true}, {0, 0, 0, false},       {255, 0, 0, true},     {0, 255, 0, true},
      {0, 0, 255, false},    {117, 117, 117, false}, {118, 118, 118, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prefers_dark_text(c.r, c.g, c.b), c.dark) << int(c.r) << "," << int(c.g) << ","
                                                        << int(c.b);
  }
}

}  // namespace
}  // namespace orvane::core

#include "platform/json/parse.h"

namespace orvane::core {
namespace {

TEST(ReadPreferences, ReadsDefaultsAndRefusesWithoutNarrowing) {
  struct Case {
    const char* text;
    const char* refused_key;  // nullptr: read
  };
  // Values up to 255 read even when validation will refuse them later. 256, negatives, numbers
  // written with a decimal point or exponent, and a number one past the 64-bit unsigned range are
  // refused by key instead of wrapping into 8 bits.
  const Case cases[] = {
      {R"({})", nullptr},
      {R"({"quiet_end":23,"mode":"card","enabled":true})", nullptr},
      {R"({"display_interval_minutes":9})", nullptr},  // reads; validation refuses later
      {R"({"display_interval_minutes":255})", nullptr},
      {R"({"display_interval_minutes":256})", "display_interval_minutes"},
      {R"({"quiet_start":257})", "quiet_start"},
      {R"({"quiet_end":300})", "quiet_end"},
      {R"({"quiet_end":-1})", "quiet_end"},
      {R"({"quiet_end":1.0})", "quiet_end"},
      {R"({"quiet_end":1e1})", "quiet_end"},
      {R"({"quiet_end":18446744073709551616})", "quiet_end"},
      {R"({"sound":"yes"})", "sound"},
      {R"({"mode":null})", "mode"},
      {R"({"colour":"red"})", "colour"},
  };
  for (const auto& c : cases) {
    auto value = json::parse(c.text);
    ASSERT_TRUE(value) << c.text;
    auto read = read_preferences(*value);
    // A null refused_key marks a case that must read; otherwise the error must name that key.
    if (c.refused_key == nullptr) {
      EXPECT_TRUE(read) << c.text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().key, c.refused_key) << c.text;
    }
  }
}

TEST(ReadPreferences, MissingKeysTakeTheirDefaults) {
  auto value = json::parse(R"({"mode":"card","quiet_start":3})");
  ASSERT_TRUE(value);
  Preferences expected = default_preferences();
  expected.mode = "card";
  expected.quiet_start = 3;
  EXPECT_EQ(read_preferences(*value), expected);
  // An array is not an object, so reading fails before any key is looked at.
  EXPECT_FALSE(read_preferences(nlohmann::json::array()));
}

}  // namespace
}  // namespace orvane::core

#include "core/policy_hold.h"

namespace orvane::core {
namespace {

TEST(ClearPolicyHold, LeavesTheFlagFalse) {
  // Both starting values must end false, which shows the call sets the flag rather than toggling
  // it.
  for (bool initial : {true, false}) {
    runtime::ShortLock<bool> flag(initial);
    clear_policy_hold(flag);
    EXPECT_FALSE(*flag.lock()) << initial;
  }
}

}  // namespace
}  // namespace orvane::core
