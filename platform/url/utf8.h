// Code-point views of UTF-8 text for the host steps; decoding itself is the runtime's.
#pragma once

#include <string>
#include <string_view>

namespace orvane::url::detail {

bool is_ascii(std::string_view text);

// Code points of the text; an ill-formed sequence becomes U+FFFD.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);

}  // namespace orvane::url::detail
