#include "platform/updater/version.h"

#include <gtest/gtest.h>

namespace orvane::updater {
namespace {

TEST(Version, OrdersAsSemanticVersions) {
  // Each is lower than the next (the example chain of semver.org, and numbers past one digit).
  const char* chain[] = {"0.1.6",      "0.1.7-alpha",  "0.1.7-alpha.1", "0.1.7-alpha.beta",
                         "0.1.7-beta", "0.1.7-beta.2", "0.1.7-beta.11", "0.1.7-rc.1",
                         "0.1.7",      "0.1.10",       "0.2.0",         "1.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    auto lower = parse_version(chain[i]);
    auto higher = parse_version(chain[i + 1]);
    ASSERT_TRUE(lower && higher) << chain[i];
    EXPECT_LT(*lower, *higher) << chain[i] << " < " << chain[i + 1];
  }
  EXPECT_EQ(*parse_version("1.0.0+build.5"), *parse_version("1.0.0"));
}

TEST(Version, RefusesWhatIsNotStrictSemver) {
  for (const char* text :
       {"", "1", "1.0", "v1.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.0.0-a..b", " 1.0.0",
        "1.0.0 ", "1.0.0.0", "1.-1.0", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace orvane::updater
