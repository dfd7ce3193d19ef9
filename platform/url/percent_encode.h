// The URL Standard's percent-encode sets, UTF-8 percent-encoding and percent-decoding.
#pragma once

#include <string>
#include <string_view>

namespace orvane::url::detail {

// Each set holds every byte of 0x80 and above, so encoding UTF-8 byte by byte is the same as
// encoding code point by code point.
enum class EncodeSet : unsigned char {
  c0_control = 1 << 0,
  fragment = 1 << 1,
  query = 1 << 2,
  special_query = 1 << 3,
  path = 1 << 4,
  userinfo = 1 << 5,
  component = 1 << 6,
  form = 1 << 7,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, as "%XY" when it is in `set`.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// "%XY" with two hex digits becomes the byte; anything else stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace orvane::url::detail
