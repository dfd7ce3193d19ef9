/*
 * Tests scalars for the Unicode White_Space property, and trims them from both ends of UTF-8 text
 * in one forward pass.
 */
#include "platform/runtime/white_space.h"

#include "platform/runtime/utf8.h"

namespace orvane::runtime {

bool is_white_space(char32_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // just past the last scalar that is not White_Space
  bool leading = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_decode_first(text.substr(pos));
    // An ill-formed sequence counts as not White_Space, so it is kept and ends the leading run.
    const bool space = step.valid && is_white_space(step.scalar);
    if (leading && space) begin = pos + step.length;
    if (!space) {
      leading = false;
      end = pos + step.length;
    }
    pos += step.length;
  }
  // Empty or all-White_Space text gives an empty view at its end.
  return leading ? text.substr(text.size()) : text.substr(begin, end - begin);
}

}  // namespace orvane::runtime
