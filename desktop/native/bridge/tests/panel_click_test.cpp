/*
 * Table-driven checks of two bridge helpers: placement_of_click returns the clicked text unchanged
 * only for a UUID, in plain lower case or braced upper case, and NativeText::from refuses text
 * holding a NUL.
 */
#include "desktop/native/bridge/panel_click.h"

#include <gtest/gtest.h>

#include "desktop/native/bridge/native_text.h"

namespace orvane::bridge {
namespace {

TEST(PanelClickTest, OnlyAUuidNamesAPlacement) {
  struct Case {
    std::string clicked;
    std::optional<std::string> placement;
  } cases[] = {
      {"3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13", "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13"},
      {"{3F0E7C1A-54B2-4D8E-9A61-0C2F5B7D9E13}", "{3F0E7C1A-54B2-4D8E-9A61-0C2F5B7D9E13}"},
      {"placement-1", std::nullopt},
      {"", std::nullopt},
      {"3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e1\xff", std::nullopt},
      {"\xc0\xaf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clicked);
    EXPECT_EQ(placement_of_click(c.clicked), c.placement);
  }
}

TEST(NativeTextTest, ATextWithANulIsRefused) {
  // The explicit length of 20 keeps the NUL and the byte after it in the string, so the refusal
  // itself is tested and not a copy cut short at the NUL.
  EXPECT_FALSE(NativeText::from(std::string("https://a.example/\0x", 20)));
  auto text = NativeText::from("https://a.example/");
  ASSERT_TRUE(text);
  EXPECT_STREQ(text->c_str(), "https://a.example/");
}

}  // namespace
}  // namespace orvane::bridge
