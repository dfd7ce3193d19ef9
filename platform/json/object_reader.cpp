/*
 * Reads one JSON object's members, prefixing each failure with the member's name through
 * `in_member`.
 */
#include "platform/json/object_reader.h"

#include <algorithm>

namespace orvane::json {

Result<ObjectReader> ObjectReader::open(const nlohmann::json& value) {
  // The key stays empty; a caller that holds this value adds its name.
  if (!value.is_object()) return std::unexpected(Error{"", "must be an object"});
  return ObjectReader(value);
}

Result<void> ObjectReader::allow_only(std::initializer_list<std::string_view> names) const {
  for (const auto& [key, value] : object_->items()) {
    if (std::find(names.begin(), names.end(), key) == names.end()) {
      return std::unexpected(Error{"", "is not allowed here"}.in_member(key));
    }
  }
  return {};
}

const nlohmann::json* ObjectReader::find(std::string_view name) const {
  const auto member = object_->find(name);
  return member == object_->end() ? nullptr : &*member;
}

}  // namespace orvane::json
