/*
 * Reads typed fields from backend replies. Each reader uses one lookup that finds nothing in a
 * non-object or an absent key, and then checks the JSON type before reading.
 */
#include "desktop/delivery/reply_values.h"

namespace orvane::delivery {
namespace {

const nlohmann::json* field(const nlohmann::json& reply, std::string_view key) {
  if (!reply.is_object()) return nullptr;
  const auto found = reply.find(key);
  return found == reply.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::uint64_t> unsigned_field(const nlohmann::json& reply, std::string_view key) {
  const nlohmann::json* value = field(reply, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  // Unsigned integers are read as stored. Signed ones are accepted only from zero up, so -5 gives
  // nothing and 7 gives 7.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  const auto signed_value = value->get<std::int64_t>();
  if (signed_value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_value);
}

bool true_field(const nlohmann::json& reply, std::string_view key) {
  const nlohmann::json* value = field(reply, key);
  return value && value->is_boolean() && value->get<bool>();
}

const std::string* string_field(const nlohmann::json& reply, std::string_view key) {
  const nlohmann::json* value = field(reply, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

}  // namespace orvane::delivery
