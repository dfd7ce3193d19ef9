#pragma once

#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/error.h"
#include "platform/json/read.h"

namespace orvane::json {

// Reads the members of one JSON object, naming the member in every error. The object must
// outlive the reader.
//
//   auto prefs = ObjectReader::open(value);
//   if (!prefs) return unexpected(prefs.error());
//   if (auto only = prefs->allow_only({"enabled", "sound"}); !only) return
//   unexpected(only.error()); auto sound = prefs->optional<bool>("sound", true);
class ObjectReader {
 public:
  static Result<ObjectReader> open(const nlohmann::json& value);

  // Fails naming the first member (in byte order of the keys) whose name is not listed.
  Result<void> allow_only(std::initializer_list<std::string_view> names) const;

  // The member, or nullptr when the object has none of that name.
  const nlohmann::json* find(std::string_view name) const;

  // The member read as T (see read<T>); a missing member fails.
  template <class T>
  Result<T> required(std::string_view name) const {
    const nlohmann::json* member = find(name);
    if (member == nullptr) return std::unexpected(Error{"", "is required"}.in_member(name));
    return named(name, read<T>(*member));
  }

  // The member read as T, or `fallback` when the object has no such member.
  template <class T>
  Result<T> optional(std::string_view name, T fallback) const {
    const nlohmann::json* member = find(name);
    if (member == nullptr) return fallback;
    return named(name, read<T>(*member));
  }

 private:
  explicit ObjectReader(const nlohmann::json& object) : object_(&object) {}

  template <class T>
  static Result<T> named(std::string_view name, Result<T> result) {
    if (!result) return std::unexpected(result.error().in_member(name));
    return result;
  }

  const nlohmann::json* object_;
};

}  // namespace orvane::json
