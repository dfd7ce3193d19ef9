/*
 * Parses a creative's background colour from "#RRGGBB" text into an opaque colour whose components
 * run from 0 to 1.
 */
#include "desktop/native/creative_color.h"

#include <cstring>

namespace orvane::native {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<surface::Color> parse_creative_color(const char* text) {
  if (!text || strnlen(text, 8) != 7 || text[0] != '#') return std::nullopt;
  double components[3];
  for (int i = 0; i < 3; ++i) {
    int high = hex_digit(text[1 + 2 * i]);
    int low = hex_digit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    // Each pair of digits is a byte scaled to 0..1: "#FF8000" gives 1, 128/255 (about 0.502) and
    // 0.
    components[i] = (high * 16 + low) / 255.0;
  }
  return surface::Color{components[0], components[1], components[2], 1};
}

}  // namespace orvane::native
