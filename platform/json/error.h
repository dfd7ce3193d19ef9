#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::json {

// Why a JSON text or value was refused. `key` names the offending member as a path from the
// outermost value ("preferences.quiet_end", "trusted_factors[1].source"); it is empty when the
// fault does not lie inside a member. Neither part ever quotes the refused text.
struct Error {
  std::string key;
  std::string message;

  // "quiet_end: must be an integer from 0 to 255", or the message alone.
  std::string describe() const;

  // The same error seen from the value that holds the failed one: as member `name`, or as
  // element `index` of an array.
  Error in_member(std::string_view name) const;
  Error in_element(std::size_t index) const;
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace orvane::json
