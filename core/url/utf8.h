// UTF-8 helpers over ICU's macros.
#pragma once

#include <string>
#include <string_view>

namespace orvane::url::detail {

bool is_ascii(std::string_view text);

// The Encoding Standard's UTF-8 decode: each ill-formed sequence (its maximal subpart) becomes
// U+FFFD; well-formed text comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Code points of well-formed UTF-8 text.
std::u32string to_code_points(std::string_view utf8);
void append_utf8(std::string& out, char32_t code_point);
std::string to_utf8(std::u32string_view code_points);

}  // namespace orvane::url::detail
