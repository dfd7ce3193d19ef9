/*
 * Moves host text between UTF-8 and code points, using one runtime decode step or append per
 * scalar; is_ascii checks that every byte is below 0x80.
 */
#include "platform/url/utf8.h"

#include <algorithm>

#include "platform/runtime/utf8.h"

namespace orvane::url::detail {

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u32string to_code_points(std::string_view utf8) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count bounds the result.
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const runtime::Utf8Step step = runtime::utf8_decode_first(utf8);
    out += step.scalar;
    utf8.remove_prefix(step.length);
  }
  return out;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) runtime::utf8_append(out, c);
  return out;
}

}  // namespace orvane::url::detail
