// The two placement styles a test delivery can preview, as the workspace names them.
#pragma once

#include <optional>
#include <string_view>

namespace orvane::delivery {

enum class TestStyle { card, menu };

inline constexpr std::string_view kInvalidTestStyle = "Invalid test display style.";

// Exactly "card" or "menu"; anything else is no style.
inline std::optional<TestStyle> parse_test_style(std::string_view text) {
  if (text == "card") return TestStyle::card;
  if (text == "menu") return TestStyle::menu;
  return std::nullopt;
}

}  // namespace orvane::delivery
