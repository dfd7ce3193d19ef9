/*
 * Exercises the saved record from text to file. read_saved_record parses strictly and refuses a
 * record whole on any problem, and find_saved_record also tells an absent file from an unusable
 * one. set_aside_unusable_record keeps a single owner-only copy, and repair_saved_record keeps
 * identity while resetting preferences. write_saved_record is checked against a golden file, and a
 * write blocked at its temporary file leaves both the old file and the in-memory record as they
 * were.
 */
#include "desktop/shell/saved_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

using testing_support::mode_of;
using testing_support::read_file;

// A fixed id, so the written record can match the golden file byte for byte.
constexpr const char* kId = "0b7f6a52-7c3e-4f9a-9d61-2c8e5b1a4f00";

// Non-default preferences and a nonzero timestamp, so a round trip that dropped any of them would
// show.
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
  // Unknown top-level members are skipped, but an unknown preferences key, a repeated member,
  // trailing text, a byte order mark or an invalid UTF-8 byte refuses the record.
  // last_ad_shown_at_ms must be a whole number from 0 to 18446744073709551615, and account_id a
  // string or null. An interval of 9 reads, while 256 and 300 do not.
  const Case cases[] = {
      {"{" + id + "," + prefs + "}", true},
      {"{" + id + "," + prefs + R"(,"extra":[1,{"a":2}]})", true},
      // Other members are skipped whatever their value: a key repeated inside one, or its
      // depth, does not matter; the member itself given twice does.
      {"{" + id + "," + prefs + R"(,"note":{"a":1,"a":2}})", true},
      {"{" + id + "," + prefs + R"(,"note":)" + std::string(200, '[') + std::string(200, ']') +
           "}",
       true},
      {"{" + id + "," + prefs + R"(,"note":1,"note":1})", false},
      {"{" + id + "," + prefs + R"(,"note":[1,})", false},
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
      {R"({"device_id":"\u00ff)"
       "\xff"
       R"(",)" +
           prefs + "}",
       false},
      {"[]", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_saved_record(c.text).has_value(), c.readable) << c.text;
  }
}

// Members left out take their defaults: sound on, quiet_start 22, no account and a zero timestamp.
TEST(ReadSavedRecord, MissingMembersTakeTheirDefaults) {
  auto saved = read_saved_record(R"({"device_id":"d","preferences":{"mode":"card"}})");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->account_id, std::nullopt);
  EXPECT_EQ(saved->last_ad_shown_at_ms, 0u);
  EXPECT_TRUE(saved->preferences.sound);
  EXPECT_EQ(saved->preferences.quiet_start, 22);
}

TEST(FindSavedRecord, TellsAnAbsentFileFromOneThatCannotBeUsed) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    bool record;
    bool unusable;
  };
  // Returns a writer that captures the content by value, so it stays valid after the case table is
  // built.
  auto text = [](std::string content) {
    return [content](const std::filesystem::path& path) { std::ofstream(path) << content; };
  };
  const Case cases[] = {
      {"absent", [](const std::filesystem::path&) {}, false, false},
      {"a record", text(R"({"device_id":"d","preferences":{}})"), true, false},
      {"an unknown key in the preferences", text(R"({"device_id":"d","preferences":{"x":1}})"),
       false, true},
      {"a wrong type", text(R"({"device_id":7,"preferences":{}})"), false, true},
      {"empty", text(""), false, true},
      {"a folder in its place",
       [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }, false,
       true},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    const auto path = dir.path() / kSavedRecordFileName;
    c.make(path);
    const FoundRecord found = find_saved_record(path);
    EXPECT_EQ(found.record.has_value(), c.record) << c.name;
    EXPECT_EQ(found.unusable, c.unusable) << c.name;
    // read_saved_record_file returns a record in exactly the cases where find does; on its own it
    // cannot tell absent from unusable.
    EXPECT_EQ(read_saved_record_file(path).has_value(), c.record) << c.name;
  }
}

TEST(SetAsideUnusableRecord, KeepsOneCopyReadableByItsOwnerOnly) {
  testing_support::TempDir dir;
  const auto path = dir.path() / kSavedRecordFileName;
  const auto kept = dir.path() / kUnusableRecordFileName;
  // Two rounds: the second set-aside replaces the first copy, so one copy is kept.
  for (const std::string content : {"first unusable", "second unusable"}) {
    std::ofstream(path) << content;
    // The file starts readable by group and others, so the 0600 on the kept copy shows the
    // set-aside narrows it.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    ASSERT_TRUE(set_aside_unusable_record(path)) << content;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(read_file(kept), content);
    EXPECT_EQ(mode_of(kept), 0600u);
  }
  // With no file to move the call fails, and the kept copy is left alone.
  EXPECT_FALSE(set_aside_unusable_record(path)) << "nothing left to move";
  EXPECT_EQ(read_file(kept), "second unusable");
}

TEST(RepairSavedRecord, KeepsIdentityWhenOnlyThePreferencesAreInvalid) {
  Saved invalid = golden_record();
  invalid.account_id = "acct";
  // The reader accepts 9, yet repair treats it as invalid preferences, so reading and validating
  // are separate checks.
  invalid.preferences.display_interval_minutes = 9;
  // The fresh id is used only when there is no record at all, as the second check shows.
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
  // No temporary file is left after a successful write.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "production-preferences.tmp"));
}

TEST(WriteSavedRecord, AFailedWriteLeavesTheOldFileWhole) {
  testing_support::TempDir dir;
  const auto path = dir.path() / kSavedRecordFileName;
  ASSERT_TRUE(write_saved_record(path, golden_record()));
  const std::string before = read_file(path);
  // A folder at the temporary name makes the next write fail.
  std::filesystem::create_directory(dir.path() / "production-preferences.tmp");

  runtime::ShortLock<Saved> saved(golden_record());
  saved.lock()->account_id = "changed";
  // persist_preferences reports the blocked write with the generic message.
  EXPECT_EQ(persist_preferences(saved, path).error(), "The operation could not be completed.");
  EXPECT_EQ(read_file(path), before);
  // The in-memory change is not rolled back when the file could not be written.
  EXPECT_EQ(saved.lock()->account_id, "changed");
}

}  // namespace
}  // namespace orvane::shell
