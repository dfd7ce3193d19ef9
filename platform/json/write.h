#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::json {

enum class Layout {
  compact,   // no white space outside strings
  indented,  // two spaces per level, "key": value, no line break after the last brace
};

// Writes `value` (nlohmann::json keeps keys in byte order, nlohmann::ordered_json in the order
// they were set). Fails instead of throwing when a string is not valid UTF-8.
template <class Json>
std::expected<std::string, std::string> write(const Json& value, Layout layout) {
  try {
    return value.dump(layout == Layout::compact ? -1 : 2);
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(std::string("JSON text is not valid UTF-8"));
  }
}

}  // namespace orvane::json
