#include "platform/runtime/base64.h"

#include <gtest/gtest.h>

namespace orvane::runtime {
namespace {

using namespace std::literals;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct Vector {
  std::string_view bytes;
  std::string_view standard;
  std::string_view url_safe;
};

// RFC 4648 section 10, and bytes that reach the two characters where the alphabets differ.
constexpr Vector kVectors[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {"\xfb\xff", "+/8=", "-_8"},
    {"\xfb\xef\xbe", "++++", "----"},
};

TEST(Base64, KnownVectorsBothWays) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.standard);
    EXPECT_EQ(base64_encode(v.bytes), v.standard);
    EXPECT_EQ(base64url_encode(v.bytes), v.url_safe);
    auto standard = base64_decode(v.standard);
    ASSERT_TRUE(standard.has_value()) << standard.error();
    EXPECT_EQ(text_of(*standard), v.bytes);
    auto url_safe = base64url_decode(v.url_safe);
    ASSERT_TRUE(url_safe.has_value()) << url_safe.error();
    EXPECT_EQ(text_of(*url_safe), v.bytes);
  }
}

TEST(Base64, StandardDecodingIsStrict) {
  constexpr std::string_view kBad[] = {
      "Zg",       // padding missing
      "Zg=",      // padding short
      "Zg===",    // padding too long
      "Z===",     // three pad characters
      "====",     // padding only
      "Zh==",     // non-zero bits after the last byte
      "Zm9=",     // the same with one pad character
      "Zm=9",     // padding inside
      "Zm9v\n",   // white space
      " Zm9v",    // white space
      "-_8=",     // URL-safe characters
      "Zm\0v"sv,  // NUL
  };
  for (std::string_view bad : kBad) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(base64_decode(bad).has_value());
  }
}

TEST(Base64, UrlSafeDecodingIsStrict) {
  for (std::string_view bad : {
           "Zg==",  // padding
           "Zm8=",  // padding
           "Z",     // a lone character cannot hold a byte
           "Zm9vY",
           "Zh",    // non-zero trailing bits
           "Zm9",   // non-zero trailing bits
           "+/8",   // standard characters
           "Zm 9",  // white space
       }) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(base64url_decode(bad).has_value());
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  for (std::size_t length : {253u, 254u, 255u, 256u}) {
    const std::span<const std::uint8_t> bytes(all.data(), length);
    EXPECT_EQ(base64_decode(base64_encode(bytes)).value(), std::vector(bytes.begin(), bytes.end()));
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)).value(),
              std::vector(bytes.begin(), bytes.end()));
  }
}

}  // namespace
}  // namespace orvane::runtime
