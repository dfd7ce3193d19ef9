// Reading the few fields of a backend reply that the engine acts on. A reply that is not an
// object has none of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::delivery {

// The field when it is a non-negative integer (not a fraction, text or negative number).
std::optional<std::uint64_t> unsigned_field(const nlohmann::json& reply, std::string_view key);

// The field is the boolean true.
bool true_field(const nlohmann::json& reply, std::string_view key);

// The field when it is a string.
const std::string* string_field(const nlohmann::json& reply, std::string_view key);

}  // namespace orvane::delivery
