#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::json {

// Member names longer than this are cut in an error's key.
inline constexpr std::size_t kMaxShownNameScalars = 64;

// Why a JSON text or value was refused. `key` names the offending member as a path from the
// outermost value ("preferences.quiet_end", "trusted_factors[1].source"); it is empty when the
// fault does not lie inside a member. Each name in it is cut after kMaxShownNameScalars
// characters (marked "...") and its control characters are escaped ("\x0a"). Neither part ever
// quotes the refused text.
struct Error {
  std::string key;
  std::string message;

  // "quiet_end: must be an integer from 0 to 255", or the message alone.
  std::string describe() const;

  // The same error seen from the value that holds the failed one: as member `name` (cut and
  // escaped as above), or as element `index` of an array.
  Error in_member(std::string_view name) const;
  Error in_element(std::size_t index) const;
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace orvane::json
