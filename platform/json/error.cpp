#include "platform/json/error.h"

namespace orvane::json {

std::string Error::describe() const { return key.empty() ? message : key + ": " + message; }

Error Error::in_member(std::string_view name) const {
  std::string path(name);
  if (!key.empty() && key.front() != '[') path += '.';
  return {path + key, message};
}

Error Error::in_element(std::size_t index) const {
  std::string path = "[" + std::to_string(index) + "]";
  if (!key.empty() && key.front() != '[') path += '.';
  return {path + key, message};
}

}  // namespace orvane::json
