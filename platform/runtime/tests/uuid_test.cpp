/*
 * Tests Uuid parsing, formatting and random generation. parse accepts hyphenated, plain 32-digit,
 * braced and urn:uuid: forms in any letter case, and refuses other shapes. hyphenated and simple
 * write lower-case text. random_v4 must set the version and variant digits and round-trip through
 * both forms.
 */
#include "platform/runtime/uuid.h"

#include <gtest/gtest.h>

namespace orvane::runtime {
namespace {

constexpr std::string_view kHyphenated = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

// Every form must parse to the same value, so each writes back the same lower-case texts.
TEST(Uuid, ParsesEveryUsualFormInEitherCase) {
  for (std::string_view text : {
           "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
           "6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
           "6ba7b8109dad11d180b400c04fd430c8",
           "6BA7b8109DAD11d180b400C04FD430C8",
           "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
           "urn:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8",
           "URN:UUID:6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
       }) {
    SCOPED_TRACE(text);
    const auto uuid = Uuid::parse(text);
    ASSERT_TRUE(uuid.has_value());
    EXPECT_EQ(uuid->hyphenated(), kHyphenated);
    EXPECT_EQ(uuid->simple(), "6ba7b8109dad11d180b400c04fd430c8");
  }
}

TEST(Uuid, AcceptsAnyVersionAndVariant) {
  // Parsing does not check the version or variant digits, so all zeros, all ones and an unusual
  // version digit round-trip unchanged.
  for (std::string_view text :
       {"00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff",
        "123e4567-e89b-f2d3-c456-426614174000"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Uuid::parse(text).value().hyphenated(), text);
  }
}

TEST(Uuid, RefusesMalformedText) {
  // Braces and the urn prefix are accepted only with hyphens, and no leading space or sign is
  // allowed.
  for (std::string_view text : {
           "",
           "6ba7b810-9dad-11d1-80b4-00c04fd430c",     // one digit short
           "6ba7b810-9dad-11d1-80b4-00c04fd430c8a",   // one digit long
           "6ba7b810-9dad-11d1-80b4-00c04fd430cg",    // not hexadecimal
           "6ba7b8109-dad-11d1-80b4-00c04fd430c8",    // hyphen misplaced
           "6ba7b810_9dad_11d1_80b4_00c04fd430c8",    // other separators
           "6ba7b810-9dad-11d1-80b400c04fd430c8-",    // hyphen misplaced at the end
           "{6ba7b810-9dad-11d1-80b4-00c04fd430c8]",  // unmatched brace
           "{6ba7b8109dad11d180b400c04fd430c8}",      // braces need hyphens
           "urn:uuid:6ba7b8109dad11d180b400c04fd430c8",
           "urn:uuix:6ba7b810-9dad-11d1-80b4-00c04fd430c8",
           " 6ba7b810-9dad-11d1-80b4-00c04fd430c8",
           "+ba7b810-9dad-11d1-80b4-00c04fd430c8",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Uuid::parse(text).has_value());
  }
}

TEST(Uuid, RandomIsVersionFourAndRoundTrips) {
  const Uuid a = Uuid::random_v4().value();
  const Uuid b = Uuid::random_v4().value();
  // Two random values differing is only a weak check that the generator is not constant.
  EXPECT_NE(a, b);
  for (const Uuid& uuid : {a, b}) {
    const std::string text = uuid.hyphenated();
    ASSERT_EQ(text.size(), 36u);
    // Position 14 holds the version digit, and position 19 the variant digit, which must be one of
    // 8, 9, a or b.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos);
    EXPECT_EQ(Uuid::parse(text).value(), uuid);
    EXPECT_EQ(Uuid::parse(uuid.simple()).value(), uuid);
  }
}

}  // namespace
}  // namespace orvane::runtime
