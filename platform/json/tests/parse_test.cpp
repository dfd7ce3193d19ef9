/*
 * Tests what parse and parse_keeping refuse beyond nlohmann's own checks, the key and message each
 * error carries, and what the two functions keep. Cases run from tables under SCOPED_TRACE, so a
 * failing entry shows its input. Error keys are paths such as a.b[1].c, with control characters in
 * names escaped and long names cut.
 */
#include "platform/json/parse.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace orvane::json {
namespace {

using namespace std::literals;

struct Refused {
  std::string_view text;
  std::string_view key;      // the member named by the error
  std::string_view message;  // how the error message starts
};

TEST(Parse, RefusesWhatNlohmannLetsThrough) {
  // The sv literals keep the bytes after an embedded NUL, which a plain literal converted to
  // string_view would drop. The NUL's offset is reported: 2 in "{}\0garbage", and 15 right after
  // the 15-byte object in the next case.
  for (const Refused& c : {
           Refused{"\xEF\xBB\xBF{}", "", "byte order mark"},
           Refused{"{} x", "", "invalid JSON at byte"},
           Refused{"{}{}", "", "invalid JSON at byte"},
           Refused{"1 2", "", "invalid JSON at byte"},
           Refused{"{}\0garbage"sv, "", "NUL at byte 2"},
           Refused{"{\"role\":\"user\"}\0{\"role\":\"admin\"}"sv, "", "NUL at byte 15"},
           Refused{R"({"a": 1, "a": 1})", "a", "duplicate key"},
           Refused{R"({"a": {"b": [0, {"c": 1, "d": 2, "c": 3}]}})", "a.b[1].c", "duplicate key"},
           Refused{R"([{"x": 1}, {"x": 2, "x": 3}])", "[1].x", "duplicate key"},
       }) {
    SCOPED_TRACE(c.text);
    const auto value = parse(c.text);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().key, c.key);
    EXPECT_TRUE(value.error().message.starts_with(c.message)) << value.error().message;
  }
}

TEST(Parse, RefusesMalformedText) {
  // Each text is refused. Among them are a leading zero, a number too large for a double (1e400),
  // a comment, an unpaired surrogate escape, a NUL and a raw tab inside a string.
  for (std::string_view text : {
           ""sv,
           " "sv,
           "{"sv,
           "[1,]"sv,
           R"({"a" 1})"sv,
           "nul"sv,
           "01"sv,
           "1."sv,
           "+1"sv,
           "1e400"sv,
           "NaN"sv,
           "// no comments\n1"sv,
           "\"\xFF\""sv,
           R"("\ud800")"sv,
           "\"a\0b\""sv,
           "\xEF\xBB"sv,
           "\"tab\tinside\""sv,
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse(text).has_value());
  }
}

TEST(Parse, ErrorsNeverQuoteTheInput) {
  // The error names the member being read when the fault was met, yet its describe() text must not
  // contain that member's string value.
  const auto value = parse(R"({"access_token": "s3cr3t-value" oops})");
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error().key, "access_token");
  EXPECT_EQ(value.error().describe().find("s3cr3t"), std::string::npos);
}

TEST(Parse, ErrorKeysShowMemberNamesEscapedAndCut) {
  // A name one character too long, twice in one object; the cut falls between characters.
  const auto repeated = [](std::string_view name) {
    std::string text = R"({")";
    for (std::size_t i = 0; i <= kMaxShownNameScalars; ++i) text += name;
    return text + R"(": 1, ")" + text.substr(2) + R"(": 2})";
  };
  // The expected key is exactly kMaxShownNameScalars repetitions followed by "...". An accented
  // character counts as one, so the cut falls between whole characters, not between bytes.
  const auto cut = [](std::string_view name) {
    std::string key;
    for (std::size_t i = 0; i < kMaxShownNameScalars; ++i) key += name;
    return key + "...";
  };
  const std::string long_ascii = repeated("n"), long_accented = repeated("\\u00e9");
  const std::string ascii_cut = cut("n"), accented_cut = cut("\u00e9");
  for (const Refused& c : {
           // Control characters in names show as \xNN escapes, so newline becomes \x0a and NUL
           // becomes \x00, and a nested path joins names with a dot.
           Refused{R"({"a\nb": 1, "a\nb": 2})", "a\\x0ab", "duplicate key"},
           Refused{R"({"\u001b[2J\u0000": {"c": 1, "c": 2}})", "\\x1b[2J\\x00.c", "duplicate key"},
           Refused{long_ascii, ascii_cut, "duplicate key"},
           Refused{long_accented, accented_cut, "duplicate key"},
       }) {
    SCOPED_TRACE(c.text);
    const auto value = parse(c.text);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().key, c.key);
    EXPECT_TRUE(value.error().message.starts_with(c.message)) << value.error().message;
  }
}

TEST(Parse, KeepsIntegersExactAndApart) {
  const auto value =
      parse(R"([18446744073709551615, -9223372036854775808, 18446744073709551616, 1.0, 1e2, -0])");
  ASSERT_TRUE(value.has_value());
  const auto& a = *value;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_EQ(a[0].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(a[1].is_number_integer());
  EXPECT_EQ(a[1].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  // Beyond 64 bits, and every written fraction, exponent or signed zero, is not an integer.
  for (std::size_t i = 2; i < a.size(); ++i) EXPECT_TRUE(a[i].is_number_float()) << i;
}

TEST(Parse, AcceptsJsonWhiteSpaceAroundTheValue) {
  const auto value = parse(" \t\r\n{\"a\": [true, null, \"\u00e9\\u00e9\"]}\n ");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["a"][2], "\u00e9\u00e9");
}

TEST(Parse, LimitsNesting) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // kMaxDepth levels pass and one more fails with an exact message. 100000 levels must also fail
  // rather than exhaust the stack.
  EXPECT_TRUE(parse(nested(kMaxDepth)).has_value());
  const auto deeper = parse(nested(kMaxDepth + 1));
  ASSERT_FALSE(deeper.has_value());
  EXPECT_EQ(deeper.error().message, "nested too deeply");
  EXPECT_FALSE(parse(nested(100000)).has_value());
}

// Only the named members of a top-level object are built; the others are read past.
TEST(ParseKeeping, BuildsOnlyTheNamedMembersAndReadsPastTheOthersUnjudged) {
  // Only "a" is kept. A repeated key or too-deep nesting inside a skipped "x" still passes, but
  // the same faults under "a" fail, as do a repeated top-level key, broken JSON in a skipped
  // member, and a non-object top level.
  constexpr std::array<std::string_view, 1> kKept = {"a"};
  const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
  struct Case {
    std::string text;
    std::optional<nlohmann::json> value;  // none: refused
  } cases[] = {
      {R"({"a":{"b":1},"x":{"y":1,"y":2},"z":[{"y":[]}]})", nlohmann::json{{"a", {{"b", 1}}}}},
      {R"({"x":)" + deep + R"(,"a":1})", nlohmann::json{{"a", 1}}},
      {R"({"a":{"b":1,"b":2}})", std::nullopt},
      {R"({"a":)" + deep + "}", std::nullopt},
      {R"({"a":1,"a":1})", std::nullopt},
      {R"({"x":1,"x":[]})", std::nullopt},
      {R"({"x":[1,],"a":1})", std::nullopt},
      {R"({"x":1} x)", std::nullopt},
      {R"([{"x":1,"x":2}])", std::nullopt},
      {deep, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto value = parse_keeping(c.text, kKept);
    if (!c.value) {
      EXPECT_FALSE(value.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().describe();
    EXPECT_EQ(*value, *c.value) << c.text;
  }
}

}  // namespace
}  // namespace orvane::json
