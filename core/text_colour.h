// Whether a creative's background colour takes dark or light text.
#pragma once

#include <cstdint>

namespace orvane::core {

// True when black text contrasts at least as well as white text on the sRGB background
// (WCAG 2 relative luminance); a tie takes dark text.
bool prefers_dark_text(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace orvane::core
