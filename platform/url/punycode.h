// Punycode (RFC 3492), the encoding of IDNA "xn--" labels. Hand-written: ICU offers it only
// inside its own UTS 46 implementation, whose options differ from the URL Standard's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::url::detail {

// nullopt on a bad digit, an unfinished number, overflow or a result beyond U+10FFFF.
// The input must be ASCII.
std::optional<std::u32string> punycode_decode(std::u32string_view input);

// nullopt on overflow. The result has no "xn--" prefix.
std::optional<std::string> punycode_encode(std::u32string_view input);

}  // namespace orvane::url::detail
