// The placement's fields and the image address, checked without any I/O.
#include <gtest/gtest.h>

#include <string>

#include "desktop/delivery/creative_errors.h"
#include "desktop/delivery/creative_fields.h"
#include "desktop/delivery/image_address.h"

namespace orvane::delivery {
namespace {

using nlohmann::json;

constexpr auto kId = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

json placement_with(json creative) { return {{"id", kId}, {"creative", std::move(creative)}}; }

json valid_creative() { return {{"headline", "Fresh coffee"}, {"background", "#3B2A24"}}; }

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(CreativeFields, ReadsTheFieldsAsReceived) {
  auto creative = valid_creative();
  creative["image_url"] = "https://b.example/x";
  creative["image_fit"] = "cover";
  json placement = {{"id", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"}, {"creative", creative}};
  auto fields = read_creative_fields(placement);
  ASSERT_TRUE(fields) << fields.error();
  EXPECT_EQ(fields->placement_id, "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
  EXPECT_EQ(fields->headline, "Fresh coffee");
  EXPECT_EQ(fields->background, "#3B2A24");
  EXPECT_EQ(fields->background_rgb, (std::array<std::uint8_t, 3>{0x3B, 0x2A, 0x24}));
  EXPECT_EQ(fields->image_url, "https://b.example/x");
  EXPECT_TRUE(fields->cover);
}

TEST(CreativeFields, ImageAndFitOnlyFromStrings) {
  struct Case {
    json image_url;  // null: absent
    json image_fit;
    bool has_image;
    bool cover;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, false},
      {json::object(), "Cover", false, false},
      {42, json::array({"cover"}), false, false},
      {"", "fit", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image_url.dump() + " " + c.image_fit.dump());
    auto creative = valid_creative();
    if (!c.image_url.is_null()) creative["image_url"] = c.image_url;
    if (!c.image_fit.is_null()) creative["image_fit"] = c.image_fit;
    auto fields = read_creative_fields(placement_with(creative));
    ASSERT_TRUE(fields) << fields.error();
    EXPECT_EQ(fields->image_url.has_value(), c.has_image);
    EXPECT_EQ(fields->cover, c.cover);
  }
  auto creative = valid_creative();
  creative["image_url"] = nullptr;
  EXPECT_FALSE(read_creative_fields(placement_with(creative))->image_url);
}

TEST(CreativeFields, HeadlineAndBackgroundRules) {
  struct Case {
    const char* what;
    json headline;
    json background;
    bool accepted;
  };
  const Case cases[] = {
      {"40 characters, not all ASCII",
       repeat("\xC3\xA9", 20) + repeat("a", 19) + "\xF0\x9F\x98\x80", "#3B2A24", true},
      {"41 characters", repeat("\xC3\xA9", 41), "#3B2A24", false},
      {"empty headline", "", "#3b2a24", true},
      {"a tab", "Fresh\tcoffee", "#3B2A24", false},
      {"U+0085",
       "Fresh\xC2\x85"
       "coffee",
       "#3B2A24", false},
      {"U+007F", "Fresh\x7F", "#3B2A24", false},
      {"U+00A0 is no control",
       "Fresh\xC2\xA0"
       "coffee",
       "#3B2A24", true},
      {"ill-formed UTF-8", "Fresh \xC3", "#3B2A24", false},
      {"headline not a string", 7, "#3B2A24", false},
      {"lower-case digits", "Coffee", "#3b2a24", true},
      {"five digits", "Coffee", "#3B2A2", false},
      {"seven characters without #", "Coffee", "3B2A24F", false},
      {"not hexadecimal", "Coffee", "#3B2A2G", false},
      {"a sign inside", "Coffee", "#+B2A24", false},
      {"eight bytes", "Coffee", "#3B2A24F", false},
      {"background not a string", "Coffee", 0x3B2A24, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fields = read_creative_fields(
        placement_with({{"headline", c.headline}, {"background", c.background}}));
    if (c.accepted) {
      EXPECT_TRUE(fields) << fields.error();
    } else {
      EXPECT_EQ(fields, std::unexpected(std::string(kInvalidAd)));
    }
  }
}

// The first failing check decides the text.
TEST(CreativeFields, ChecksInOrder) {
  struct Case {
    const char* what;
    json placement;
    std::string_view error;
  };
  const Case cases[] = {
      {"placement not an object", json::array({kId}), kInvalidAd},
      {"id missing, creative missing", json::object(), kInvalidAd},
      {"id a number", {{"id", 7}, {"creative", valid_creative()}}, kInvalidAd},
      {"id of 36 characters, not a UUID, before a bad creative",
       {{"id", "6ba7b810-9dad-11d1-80b4-00c04fd430cg"}, {"creative", 5}},
       kOperationFailed},
      {"id with a NUL",
       {{"id", std::string("6ba7b810-9dad-11d1-80b4-00c04fd430c\0", 36)}},
       kOperationFailed},
      {"creative not an object", {{"id", kId}, {"creative", "Coffee"}}, kInvalidAd},
      {"background missing", placement_with({{"headline", "Coffee"}}), kInvalidAd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_creative_fields(c.placement), std::unexpected(std::string(c.error)));
  }
}

TEST(ImageAddress, OnlyTheSignedCreativesPathOfTheBackendsOrigin) {
  constexpr auto kBase = "https://project.example.co";
  struct Case {
    std::string address;
    std::string_view error;  // empty: accepted
    std::string fetched = {};
  };
  const std::string signed_path = "/storage/v1/object/sign/creatives/";
  const Case cases[] = {
      {"https://project.example.co/storage/v1/object/sign/creatives/c1/art.png?token=abc",
       {},
       "https://project.example.co/storage/v1/object/sign/creatives/c1/art.png?token=abc"},
      // What is fetched is the serialisation that passed, never the text.
      {"HTTPS://Project.Example.CO:443/storage/v1/object/sign/creatives/a/../c1\t.png",
       {},
       "https://project.example.co/storage/v1/object/sign/creatives/c1.png"},
      {"https://project.example.co/storage/v1/object/sign/creatives/",
       {},
       "https://project.example.co/storage/v1/object/sign/creatives/"},
      {"https://project.example.co/storage/v1/object/public/creatives/c1.png", kUntrustedImage},
      {"https://project.example.co/storage/v1/object/sign/creatives", kUntrustedImage},
      {"https://project.example.co/storage/v1/object/sign/creatives/%2e%2e/%2e%2e/public/c1.png",
       kUntrustedImage},
      {"https://project.example.co:8443" + signed_path + "c1.png", kUntrustedImage},
      {"https://other.example.co" + signed_path + "c1.png", kUntrustedImage},
      {"https://project.example.co.evil.example" + signed_path + "c1.png", kUntrustedImage},
      {"http://project.example.co" + signed_path + "c1.png", kUntrustedImage},
      {"https://user:secret@project.example.co" + signed_path + "c1.png", kUntrustedImage},
      {"https://user@project.example.co" + signed_path + "c1.png", kUntrustedImage},
      {signed_path + "c1.png", kOperationFailed},  // relative: no URL on its own
      {"https://[::1" + signed_path, kOperationFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto address = trusted_image_address(c.address, kBase);
    if (c.error.empty()) {
      ASSERT_TRUE(address) << address.error();
      EXPECT_EQ(address->href(), c.fetched);
    } else {
      EXPECT_EQ(address, std::unexpected(std::string(c.error)));
    }
  }
  EXPECT_EQ(trusted_image_address("https://project.example.co" + signed_path, "not a URL").error(),
            kOperationFailed);
  // Opaque origins are never equal to each other.
  EXPECT_EQ(trusted_image_address("foo://h" + signed_path, "foo://h").error(), kUntrustedImage);
}

}  // namespace
}  // namespace orvane::delivery
