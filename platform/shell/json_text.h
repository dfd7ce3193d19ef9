#pragma once
// JSON text for the page. Invalid UTF-8 inside strings is replaced, never thrown on.

#include <nlohmann/json.hpp>
#include <string>

namespace orvane::shell::detail {

inline std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane::shell::detail
