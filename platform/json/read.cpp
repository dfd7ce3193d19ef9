/*
 * Type-checked readers for single JSON values. Each checks the nlohmann type tag first and fails
 * with an Error whose key is empty, so the caller can fill in the key.
 */
#include "platform/json/read.h"

namespace orvane::json {

Result<bool> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return std::unexpected(Error{"", "must be true or false"});
  return value.get<bool>();
}

Result<std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected(Error{"", "must be a string"});
  return value.get<std::string>();
}

Result<std::uint64_t> read_unsigned(const nlohmann::json& value, std::uint64_t min,
                                    std::uint64_t max) {
  // One message for every refused number, naming the bounds: with min 0 and max 255 it reads "must
  // be an integer from 0 to 255".
  const auto refuse = [&] {
    return std::unexpected(
        Error{"", "must be an integer from " + std::to_string(min) + " to " + std::to_string(max)});
  };
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    // Only a value built in code lands here with a non-negative number; the parser stores
    // those as unsigned.
    const std::int64_t signed_number = value.get<std::int64_t>();
    if (signed_number < 0) return refuse();
    number = static_cast<std::uint64_t>(signed_number);
  } else {
    return refuse();
  }
  if (number < min || number > max) return refuse();
  return number;
}

}  // namespace orvane::json
