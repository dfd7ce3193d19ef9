/*
 * Tests reading a record from JSON text through parse and ObjectReader, and the error that each
 * bad input yields. read_sample runs the steps in order: parse, open the object, allow_only the
 * known keys, then read each field. It returns the first failure unchanged, so a test sees which
 * step refused and which key it named. Other tests cover bounds, defaults, null, nested error
 * paths, and read_unsigned on values built in code.
 */
#include "platform/json/object_reader.h"

#include <gtest/gtest.h>

#include "platform/json/parse.h"

namespace orvane::json {
namespace {

// A record read the way the application's records are: exact keys, an 8-bit field, a 64-bit
// field that defaults to 0, and an optional text that may be null.
struct Sample {
  std::uint8_t hour = 0;
  std::uint64_t stamp = 0;
  std::optional<std::string> note;
};

Result<Sample> read_sample(std::string_view text) {
  const auto value = parse(text);
  if (!value) return std::unexpected(value.error());
  const auto object = ObjectReader::open(*value);
  if (!object) return std::unexpected(object.error());
  // allow_only runs before any field is read, so an unknown key fails even when every known field
  // is fine; with two unknown keys the expected error names "minute".
  if (auto only = object->allow_only({"hour", "stamp", "note"}); !only) {
    return std::unexpected(only.error());
  }
  const auto hour = object->required<std::uint8_t>("hour");
  if (!hour) return std::unexpected(hour.error());
  const auto stamp = object->optional<std::uint64_t>("stamp", 0);
  if (!stamp) return std::unexpected(stamp.error());
  // The value type is itself optional. A missing note takes the default nullopt, an explicit null
  // also reads as empty, and any non-string fails.
  auto note = object->optional<std::optional<std::string>>("note", std::nullopt);
  if (!note) return std::unexpected(note.error());
  return Sample{*hour, *stamp, std::move(*note)};
}

// These are the messages read_unsigned builds for the full ranges of std::uint8_t and
// std::uint64_t, since read<T> passes 0 and the type's maximum as the bounds.
constexpr std::string_view kU8 = "must be an integer from 0 to 255";
constexpr std::string_view kU64 = "must be an integer from 0 to 18446744073709551615";

struct Refusal {
  std::string_view text;
  std::string_view key;
  std::string_view message;  // how the error message starts
};

TEST(ObjectReader, RefusesNamingTheKey) {
  for (const Refusal& c : {
           // -0, 1.0 and 1e2 parse as floating-point, so they are refused as integers.
           // 18446744073709551616 is beyond 64 bits and is kept as a float. The tab in a key is
           // shown escaped as \x09 in the error key.
           Refusal{R"({"hour": 1, "hour": 2})", "hour", "duplicate key"},
           Refusal{R"({"hour": 1.0})", "hour", kU8},
           Refusal{R"({"hour": -1})", "hour", kU8},
           Refusal{R"({"hour": -0})", "hour", kU8},
           Refusal{R"({"hour": 256})", "hour", kU8},
           Refusal{R"({"hour": 1e2})", "hour", kU8},
           Refusal{R"({"hour": "7"})", "hour", kU8},
           Refusal{R"({"hour": 1, "stamp": 18446744073709551616})", "stamp", kU64},
           Refusal{R"({"hour": 1, "stamp": 1.7e9})", "stamp", kU64},
           Refusal{R"({"hour": 1, "stamp": 1, "stamp": 1})", "stamp", "duplicate key"},
           Refusal{R"({"hour": 1, "note": 5})", "note", "must be a string"},
           Refusal{R"({"hour": 1, "minute": 2, "zone": 3})", "minute", "is not allowed here"},
           Refusal{R"({"hour": 1, "x\ty": 2})", "x\\x09y", "is not allowed here"},
           Refusal{R"({"stamp": 1})", "hour", "is required"},
           Refusal{R"([1, 2])", "", "must be an object"},
           Refusal{"\xEF\xBB\xBF{\"hour\": 1}", "", "byte order mark"},
           Refusal{R"({"hour": 1} trailing)", "", "invalid JSON at byte"},
       }) {
    SCOPED_TRACE(c.text);
    const auto sample = read_sample(c.text);
    ASSERT_FALSE(sample.has_value());
    EXPECT_EQ(sample.error().key, c.key);
    EXPECT_TRUE(sample.error().message.starts_with(c.message)) << sample.error().message;
  }
}

TEST(ObjectReader, ReadsBoundsDefaultsAndNull) {
  const auto full = read_sample(R"({"stamp": 18446744073709551615, "hour": 255, "note": "hi"})");
  ASSERT_TRUE(full.has_value()) << full.error().describe();
  EXPECT_EQ(full->hour, 255);
  EXPECT_EQ(full->stamp, 18446744073709551615u);
  EXPECT_EQ(full->note, "hi");

  const auto sparse = read_sample(R"({"hour": 0, "note": null})");
  ASSERT_TRUE(sparse.has_value()) << sparse.error().describe();
  EXPECT_EQ(sparse->stamp, 0u);
  EXPECT_EQ(sparse->note, std::nullopt);
}

TEST(ObjectReader, NestedErrorsCarryTheWholePath) {
  const auto value = parse(R"({"preferences": {"quiet_end": 300}})");
  ASSERT_TRUE(value.has_value());
  const auto outer = ObjectReader::open(*value);
  // The nested object is taken as raw nlohmann::json and opened with its own ObjectReader, whose
  // errors name only the inner key; in_member then prefixes the outer name.
  const auto preferences = outer->required<nlohmann::json>("preferences");
  ASSERT_TRUE(preferences.has_value());
  const auto inner = ObjectReader::open(*preferences);
  const auto quiet_end = inner->optional<std::uint8_t>("quiet_end", 8);
  ASSERT_FALSE(quiet_end.has_value());
  const Error error = quiet_end.error().in_member("preferences");
  EXPECT_EQ(error.key, "preferences.quiet_end");
  EXPECT_EQ(error.describe(), "preferences.quiet_end: must be an integer from 0 to 255");
  const Error element{"", "must be a string"};
  EXPECT_EQ(element.in_element(2).in_member("list").key, "list[2]");
}

TEST(ReadUnsigned, RangeIsCheckedOnTheExactValue) {
  struct Case {
    nlohmann::json value;
    bool accepted;
  };
  for (const Case& c : {
           // The range 1 to 5 includes both ends. A non-negative signed integer built in code is
           // accepted, while 2.0, true and null are refused by type.
           Case{1u, true},
           Case{5u, true},
           Case{0u, false},
           Case{6u, false},
           Case{nlohmann::json(3), true},  // a signed integer built in code
           Case{nlohmann::json(-3), false},
           Case{2.0, false},
           Case{true, false},
           Case{nullptr, false},
       }) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(read_unsigned(c.value, 1, 5).has_value(), c.accepted);
  }
  EXPECT_EQ(read_unsigned(nlohmann::json(4u), 1, 5).value(), 4u);
}

}  // namespace
}  // namespace orvane::json
