/*
 * Checks Z85 against fixed vectors, the all-zero and all-one groups and a random round trip, and
 * checks that lengths and characters it cannot represent are rejected.
 */
#include "platform/runtime/z85.h"

#include <gtest/gtest.h>

#include "platform/runtime/entropy.h"

namespace orvane::runtime {
namespace {

TEST(Z85, RfcVector) {
  const std::vector<std::uint8_t> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes).value(), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld").value(), bytes);
}

TEST(Z85, ExtremeGroups) {
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(4, 0x00)).value(), "00000");
  // 0xFFFFFFFF is 4294967295 = 82*85^4 + 23*85^3 + 54*85^2 + 12*85 + 0, the digits '%', 'n', 'S',
  // 'c' and '0'.
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(4, 0xFF)).value(), "%nSc0");
  EXPECT_EQ(z85_decode("%nSc0").value(), std::vector<std::uint8_t>(4, 0xFF));
}

TEST(Z85, SixteenRandomBytesGiveTwentyCharactersAndRoundTrip) {
  std::vector<std::uint8_t> key(16);
  ASSERT_TRUE(random_bytes(key).has_value());
  const auto text = z85_encode(key);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 20u);
  EXPECT_EQ(z85_decode(*text).value(), key);
}

TEST(Z85, RefusesWhatItCannotRepresent) {
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>(3)).has_value());
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>(17)).has_value());
  // "%nSc1" is 2^32 and "#####" is 85^5 - 1, both past 32 bits; "Hell" and "HelloW" fail the
  // length check, and '~' and '"' are not digits.
  for (std::string_view bad : {"Hell", "HelloW", "Hell~", "Hell\"", "%nSc1", "#####"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(z85_decode(bad).has_value());
  }
}

}  // namespace
}  // namespace orvane::runtime
