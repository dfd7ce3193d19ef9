#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::runtime {

// One step of UTF-8 decoding at the start of a byte string. An ill-formed sequence is one
// maximal subpart (Unicode ch. 3, as the WHATWG decoder uses it): the lead byte and the
// continuation bytes that could still have belonged to it; it stands for one U+FFFD.
struct Utf8Step {
  char32_t scalar;     // U+FFFD when !valid
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};

// Precondition: `bytes` is not empty.
Utf8Step utf8_decode_first(std::string_view bytes);

bool utf8_is_valid(std::string_view bytes);

// Replaces each ill-formed sequence with U+FFFD.
std::string utf8_replace_invalid(std::string_view bytes);

// Counting and cutting treat an ill-formed sequence as one scalar, as it is after replacement.
std::size_t utf8_scalar_count(std::string_view text);
// The longest prefix of `text` holding at most `count` scalars.
std::string_view utf8_cut(std::string_view text, std::size_t count);

// Appends the UTF-8 form of a Unicode scalar value; false, and nothing appended, for a
// surrogate (U+D800 to U+DFFF) or a value past U+10FFFF, which have none.
bool utf8_append(std::string& out, char32_t scalar);

}  // namespace orvane::runtime
