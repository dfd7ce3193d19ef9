// UTS 46 ToASCII with the URL Standard's options, over the generated Unicode 16.0 mapping table
// and ICU's normalisation and character properties. Debian 12's ICU 72 knows Unicode 15.0: the
// few compositions and properties of code points new in 16.0 (Tulu-Tigalari, Kirat Rai, ...)
// are not applied to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::url::detail {

// Processing (map, NFC, break, convert and validate with CheckBidi and CheckJoiners,
// nontransitional, no STD3 rules, no hyphen checks), then Punycode for each non-ASCII label.
// No DNS length checks. `domain` is well-formed UTF-8. nullopt when any error was recorded.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace orvane::url::detail
