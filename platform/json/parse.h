#pragma once

#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/error.h"

namespace orvane::json {

// The deepest nesting of arrays and objects a text may have, so that no later walk over a
// value from outside can exhaust the stack.
inline constexpr std::size_t kMaxDepth = 128;

// Reads one JSON text (RFC 8259; strings must be UTF-8) more strictly than nlohmann does:
// no byte order mark, no NUL byte anywhere, nothing but JSON white space after the value, no
// key twice in one object (the error names it), at most kMaxDepth levels. Integers keep their
// exact 64-bit values; an integer literal beyond 64 bits is kept as a floating-point number and
// so never reads as an integer. Never throws.
Result<nlohmann::json> parse(std::string_view text);

// The same for a record that reads some members of its top-level object and skips the rest,
// whatever their value: only the members named in `members` are kept, and the others are read
// past unjudged (a key repeated inside one, or its depth, does not matter; its text must still
// be JSON). A key given twice in the top-level object still fails. A text whose value is not
// an object reads as parse reads it.
Result<nlohmann::json> parse_keeping(std::string_view text,
                                     std::span<const std::string_view> members);

}  // namespace orvane::json
