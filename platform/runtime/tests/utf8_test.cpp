/*
 * Tests UTF-8 validation, U+FFFD replacement of ill-formed sequences, scalar counting, decoding of
 * the first scalar, cutting at whole scalars, and encoding. One table drives the first test. An
 * input counts as well formed exactly when its replacement equals it, and each ill-formed subpart
 * becomes one U+FFFD. So the scalar count is the same before and after replacement.
 */
#include "platform/runtime/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace orvane::runtime {
namespace {

using namespace std::literals;

// scalars is the count for both the raw bytes and the replaced text, with each ill-formed subpart
// counting as one.
struct Case {
  std::string_view name;
  std::string_view bytes;
  std::string_view replaced;  // after utf8_replace_invalid
  std::size_t scalars;
};

const Case kCases[] = {
    {"ascii", "plain", "plain", 5},
    {"two to four bytes", "h\u00e9\u20ac\U0001F600", "h\u00e9\u20ac\U0001F600", 4},
    {"NUL is a scalar", "a\0b"sv, "a\0b"sv, 3},
    {"highest scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", 1},
    {"overlong two-byte slash", "\xC0\xAF", "\uFFFD\uFFFD", 2},
    {"overlong three-byte", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD", 3},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
    {"high surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", 3},
    {"low surrogate", "x\xED\xBF\xBFy", "x\uFFFD\uFFFD\uFFFDy", 5},
    {"above U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
    {"bytes never used", "\xF5\xFE\xFF", "\uFFFD\uFFFD\uFFFD", 3},
    {"lone continuation", "a\x80z", "a\uFFFDz", 3},
    {"truncated three-byte at the end", "\xE2\x82", "\uFFFD", 1},
    {"truncated four-byte before ASCII", "\xF0\x9F\x98x", "\uFFFDx", 2},
    {"truncated then a new lead", "\xE2\x82\xE2\x82\xAC", "\uFFFD\u20ac", 2},
    // The example of maximal subparts in the Unicode Standard, ch. 3 (U+FFFD substitution).
    {"maximal subparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd", 10},
};

TEST(Utf8, ValidationReplacementAndCounting) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Validity is derived from the table instead of stored: a case is well formed exactly when
    // replacement leaves it unchanged.
    const bool well_formed = c.bytes == c.replaced;
    EXPECT_EQ(utf8_is_valid(c.bytes), well_formed);
    const std::string replaced = utf8_replace_invalid(c.bytes);
    EXPECT_EQ(replaced, c.replaced);
    // Replacement must always yield valid text.
    EXPECT_TRUE(utf8_is_valid(replaced));
    EXPECT_EQ(utf8_scalar_count(c.bytes), c.scalars);
    EXPECT_EQ(utf8_scalar_count(replaced), c.scalars);
  }
}

TEST(Utf8, DecodeFirstGivesScalarAndLength) {
  const Utf8Step euro = utf8_decode_first("\u20ac!");
  EXPECT_TRUE(euro.valid);
  EXPECT_EQ(euro.scalar, U'\u20ac');
  EXPECT_EQ(euro.length, 3u);
  const Utf8Step emoji = utf8_decode_first("\U0001F600");
  EXPECT_EQ(emoji.scalar, U'\U0001F600');
  EXPECT_EQ(emoji.length, 4u);
  // For an ill-formed start, length is the number of bytes in the ill-formed part (2 here), so a
  // caller can step past it to the z.
  const Utf8Step bad = utf8_decode_first("\xE2\x82z");
  EXPECT_FALSE(bad.valid);
  EXPECT_EQ(bad.length, 2u);
}

TEST(Utf8, CutKeepsWholeScalars) {
  const std::string_view text = "a\u00e9\U0001F600b";
  struct Cut {
    std::size_t count;
    std::string_view prefix;
  };
  for (const Cut& cut : {Cut{0, ""}, Cut{1, "a"}, Cut{2, "a\u00e9"}, Cut{3, "a\u00e9\U0001F600"},
                         Cut{4, text}, Cut{300, text}}) {
    // count is in scalars, and a count beyond the text, such as 300, returns the whole text.
    EXPECT_EQ(utf8_cut(text, cut.count), cut.prefix) << cut.count;
  }
  // An ill-formed sequence counts as the one U+FFFD it becomes.
  EXPECT_EQ(utf8_cut("a\xE2\x82z", 2), "a\xE2\x82");
}

TEST(Utf8, AppendEncodesEveryLengthAndRefusesNonScalars) {
  std::string out;
  for (char32_t c : {U'A', U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF'}) {
    EXPECT_TRUE(utf8_append(out, c));
  }
  EXPECT_EQ(out, "A\u00e9\u20ac\U0001F600\U0010FFFF");
  // Surrogates and values above 0x10FFFF are refused and nothing is appended, as the unchanged out
  // shows.
  for (char32_t c :
       {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
    EXPECT_FALSE(utf8_append(out, c)) << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(out, "A\u00e9\u20ac\U0001F600\U0010FFFF");
  // 0xD7FF and 0xE000 sit just outside the surrogate range on each side and must still encode.
  EXPECT_TRUE(utf8_append(out, 0xD7FF) && utf8_append(out, 0xE000));
  EXPECT_EQ(out, "A\u00e9\u20ac\U0001F600\U0010FFFF\uD7FF\uE000");
}

}  // namespace
}  // namespace orvane::runtime
