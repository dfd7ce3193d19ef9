/*
 * Tests is_white_space against members and near misses of the Unicode White_Space property. It
 * also tests trim_white_space, which strips such characters from both ends of UTF-8 text but
 * leaves inner ones and non-members such as the zero width space.
 */
#include "platform/runtime/white_space.h"

#include <gtest/gtest.h>

namespace orvane::runtime {
namespace {

TEST(WhiteSpace, PropertyMembers) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A,
                     0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Look-alikes that are not White_Space: format characters and neighbours of the ranges.
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x180E, 0x200B, 0x200C, 0x2060,
                     0xFEFF, 0x3001, 0x61}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(WhiteSpace, TrimBothEnds) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  for (const Case& c : {
           Case{"name", "name"}, Case{"  my key \t\n", "my key"},
           Case{"\u3000\u00A0Work phone\u2029", "Work phone"},
           Case{" \u200Bzero width\u200B ", "\u200Bzero width\u200B"}, Case{" \u3000 ", ""},
           Case{"", ""}, Case{"\xFF ", "\xFF"},  // an ill-formed byte is not white space
       }) {
    // Trimming stops at the first non-member from each end, so zero width spaces keep the inner
    // spaces, a text of only white space becomes empty, and an ill-formed byte is kept.
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
  }
}

}  // namespace
}  // namespace orvane::runtime
