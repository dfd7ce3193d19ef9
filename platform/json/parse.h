#pragma once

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

}  // namespace orvane::json
