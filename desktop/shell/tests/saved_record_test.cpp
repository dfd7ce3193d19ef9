#include "desktop/shell/saved_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr const char* kId = "0b7f6a52-7c3e-4f9a-9d61-2c8e5b1a4f00";

Saved golden_record() {
  core::Preferences p = core::default_preferences();
  p.mode = "card";
  p.display_interval_minutes = 3;
  p.quiet = true;
  return Saved{kId, std::nullopt, p, 1767225600000};
}

TEST(ReadSavedRecord, RefusesAnyUnusableRecordWhole) {
  const std::string prefs = R"("preferences":{})";
  const std::string id = R"("device_id":"x")";
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"{" + id + "," + prefs + "}", true},
      {"{" + id + "," + prefs + R"(,"extra":[1,{"a":2}]})", true},
      {"{" + id + "," + prefs + R"(,"account_id":null,"last_ad_shown_at_ms":0})", true},
      {"{" + id + R"(,"preferences":{"display_interval_minutes":9}})", true},
      {"{" + id + R"(,"preferences":{"display_interval_minutes":300}})", false},
      {"{" + id + R"(,"preferences":{"display_interval_minutes":256}})", false},
      {"{" + id + R"(,"preferences":{"extra":true}})", false},
      {"{" + id + "}", false},
      {"{" + prefs + "}", false},
      {"{" + id + "," + prefs + "} x", false},
      {"{" + id + "," + prefs + "," + id + "}", false},
      {"{" + id + R"(,"preferences":{"sound":true,"sound":false}})", false},
      {"\xEF\xBB\xBF{" + id + "," + prefs + "}", false},
      {"{" + id + "," + prefs + R"(,"last_ad_shown_at_ms":1.0})", false},
      {"{" + id + "," + prefs + R"(,"last_ad_shown_at_ms":-1})", false},
      {"{" + id + "," + prefs + R"(,"last_ad_shown_at_ms":18446744073709551616})", false},
      {"{" + id + "," + prefs + R"(,"last_ad_shown_at_ms":18446744073709551615})", true},
      {"{" + id + "," + prefs + R"(,"account_id":7})", false},
      {R"({"device_id":"\u00ff)" "\xff" R"(",)" + prefs + "}", false},
      {"[]", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_saved_record(c.text).has_value(), c.readable) << c.text;
  }
}

TEST(ReadSavedRecord, MissingMembersTakeTheirDefaults) {
  auto saved = read_saved_record(R"({"device_id":"d","preferences":{"mode":"card"}})");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->account_id, std::nullopt);
  EXPECT_EQ(saved->last_ad_shown_at_ms, 0u);
  EXPECT_TRUE(saved->preferences.sound);
  EXPECT_EQ(saved->preferences.quiet_start, 22);
}

TEST(ReadSavedRecord, AnUnreadableFileIsNoRecord) {
  testing_support::TempDir dir;
  EXPECT_EQ(read_saved_record_file(dir.path() / kSavedRecordFileName), std::nullopt);
  std::filesystem::create_directory(dir.path() / kSavedRecordFileName);
  EXPECT_EQ(read_saved_record_file(dir.path() / kSavedRecordFileName), std::nullopt);
}

TEST(RepairSavedRecord, KeepsIdentityWhenOnlyThePreferencesAreInvalid) {
  Saved invalid = golden_record();
  invalid.account_id = "acct";
  invalid.preferences.display_interval_minutes = 9;
  const Saved repaired = repair_saved_record(invalid, "fresh");
  EXPECT_EQ(repaired.device_id, kId);
  EXPECT_EQ(repaired.account_id, "acct");
  EXPECT_EQ(repaired.last_ad_shown_at_ms, invalid.last_ad_shown_at_ms);
  EXPECT_EQ(repaired.preferences, core::default_preferences());

  EXPECT_EQ(repair_saved_record(std::nullopt, "fresh"),
            (Saved{"fresh", std::nullopt, core::default_preferences(), 0}));
}

TEST(WriteSavedRecord, WritesTheExactFormatAndReadsItBack) {
  testing_support::TempDir dir;
  const auto path = dir.path() / kSavedRecordFileName;
  ASSERT_TRUE(write_saved_record(path, golden_record()));
  EXPECT_EQ(read_file(path), read_file("tests/data/saved-record.golden.json"));
  EXPECT_EQ(read_saved_record_file(path), golden_record());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "production-preferences.tmp"));
}

TEST(WriteSavedRecord, AFailedWriteLeavesTheOldFileWhole) {
  testing_support::TempDir dir;
  const auto path = dir.path() / kSavedRecordFileName;
  ASSERT_TRUE(write_saved_record(path, golden_record()));
  const std::string before = read_file(path);
  std::filesystem::create_directory(dir.path() / "production-preferences.tmp");

  runtime::ShortLock<Saved> saved(golden_record());
  saved.lock()->account_id = "changed";
  EXPECT_EQ(persist_preferences(saved, path).error(), "The operation could not be completed.");
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(saved.lock()->account_id, "changed");
}

}  // namespace
}  // namespace orvane::shell
