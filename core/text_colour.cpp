/*
 * Linearises each sRGB channel into WCAG relative luminance, then compares black-text against
 * white-text contrast.
 */
#include "core/text_colour.h"

#include <cmath>

namespace orvane::core {
namespace {

double linear(std::uint8_t component) {
  const double c = component / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

bool prefers_dark_text(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const double luminance = (0.2126 * linear(red) + 0.7152 * linear(green)) + 0.0722 * linear(blue);
  const double e = luminance + 0.05;
  // Luminance 0.18 gives 0.23 / 0.05 = 4.6 against 1.05 / 0.23 ≈ 4.57, so dark text.
  return e / 0.05 >= 1.05 / e;
}

}  // namespace orvane::core
