#pragma once

#include <optional>

#include "platform/surface/geometry.h"

namespace orvane::native {

// A creative's background colour: exactly "#" and six hexadecimal digits in either case (the
// text is read no further than 8 bytes), opaque. None for anything else.
std::optional<surface::Color> parse_creative_color(const char* text);

}  // namespace orvane::native
