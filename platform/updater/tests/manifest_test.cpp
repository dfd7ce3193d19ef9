/*
 * Tests read_manifest, which parses the text of an update manifest and compares its version with
 * the running one. It returns an error for malformed text, and otherwise an optional offer that
 * holds a value only for a newer version that has an entry for this platform. manifest() builds a
 * well-formed document whose linux-x86_64 entry is the one these tests expect to be read, and each
 * test edits it or passes its own text.
 */
#include "platform/updater/manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::updater {
namespace {

// Dereferenced at once, so the tests rely on "0.1.6" parsing.
const Version kRunning = *parse_version("0.1.6");

nlohmann::json manifest(std::string_view version) {
  return {{"version", version},
          {"notes", "Fixes."},
          {"pub_date", "2026-12-01T10:00:00Z"},
          {"platforms",
           {{"linux-x86_64", {{"url", "https://h/p.tar.gz"}, {"signature", "c2ln"}}},
            {"darwin-aarch64", {{"url", 5}}}}}};
}

TEST(Manifest, YieldsTheNewerVersionForThisPlatform) {
  auto offer = read_manifest(manifest("0.1.7").dump(), kRunning);
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(*offer);
  EXPECT_EQ((*offer)->version, "0.1.7");
  EXPECT_EQ((*offer)->notes, "Fixes.");
  EXPECT_EQ((*offer)->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ((*offer)->url, "https://h/p.tar.gz");
  EXPECT_EQ((*offer)->signature, "c2ln");
  // The offer keeps the whole parsed manifest, not just the chosen platform's entry.
  EXPECT_EQ((*offer)->entry, manifest("0.1.7"));
}

TEST(Manifest, OffersNothingUnlessNewerAndForThisPlatform) {
  // Equal, older, a prerelease of 0.1.6, and 0.1.6 with build metadata: none ranks above the
  // running version, so each read succeeds with no offer.
  for (const char* version : {"0.1.6", "0.1.5", "0.1.6-rc.1", "0.1.6+later"}) {
    auto offer = read_manifest(manifest(version).dump(), kRunning);
    ASSERT_TRUE(offer) << version << ": " << offer.error();
    EXPECT_FALSE(*offer) << version;
  }
  auto other_platform = manifest("0.2.0");
  other_platform["platforms"].erase("linux-x86_64");
  auto offer = read_manifest(other_platform.dump(), kRunning);
  ASSERT_TRUE(offer) << offer.error();
  // A manifest without this platform is not an error; it simply offers nothing.
  EXPECT_FALSE(*offer);
}

TEST(Manifest, NotesAndDateMayBeMissingOrNull) {
  auto m = manifest("0.1.7");
  m.erase("notes");
  m["pub_date"] = nullptr;
  auto offer = read_manifest(m.dump(), kRunning);
  ASSERT_TRUE(offer && *offer);
  EXPECT_FALSE((*offer)->notes);
  EXPECT_FALSE((*offer)->pub_date);
}

TEST(Manifest, RefusesMalformedManifests) {
  struct Case {
    const char* name;
    std::string text;
  };
  auto with = [](auto change) {
    auto m = manifest("0.1.7");
    change(m);
    return m.dump();
  };
  const Case cases[] = {
      {"not JSON", "{"},
      {"not an object", "[]"},
      {"duplicate key", R"({"version": "0.1.7", "version": "0.1.8", "platforms": {}})"},
      {"version not semver", with([](auto& m) { m["version"] = "v0.1.7"; })},
      {"version a number", with([](auto& m) { m["version"] = 7; })},
      {"notes a number", with([](auto& m) { m["notes"] = 1; })},
      {"bad date", with([](auto& m) { m["pub_date"] = "yesterday"; })},
      {"no platforms", with([](auto& m) { m.erase("platforms"); })},
      {"no url", with([](auto& m) { m["platforms"]["linux-x86_64"].erase("url"); })},
      {"signature a list",
       with([](auto& m) { m["platforms"]["linux-x86_64"]["signature"] = {"x"}; })},
      {"entry a string", with([](auto& m) { m["platforms"]["linux-x86_64"] = "x"; })},
  };
  // Each case must fail the whole read, not just yield no offer.
  for (const Case& c : cases) {
    EXPECT_FALSE(read_manifest(c.text, kRunning)) << c.name;
  }
}

}  // namespace
}  // namespace orvane::updater
