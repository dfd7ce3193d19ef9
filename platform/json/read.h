#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/json/error.h"

namespace orvane::json {

// Readers of one value. Each refuses a value of another JSON type. An integer must be written
// as one (no fraction, no exponent: 1.0 and 1e2 are refused) and lie in the range, which is
// checked on the exact value before any narrowing.
Result<bool> read_bool(const nlohmann::json& value);
Result<std::string> read_string(const nlohmann::json& value);
Result<std::uint64_t> read_unsigned(const nlohmann::json& value, std::uint64_t min,
                                    std::uint64_t max);

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class U>
struct is_optional<std::optional<U>> : std::true_type {};
}  // namespace detail

// read<T> for T = bool, std::string, an unsigned integer type (over its whole range),
// std::optional<U> (JSON null reads as empty, anything else as U) or nlohmann::json (any value).
template <class T>
Result<T> read(const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return read_bool(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_string(value);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return value;
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    auto number = read_unsigned(value, 0, std::numeric_limits<T>::max());
    if (!number) return std::unexpected(number.error());
    return static_cast<T>(*number);
  } else {
    static_assert(detail::is_optional<T>::value, "read<T>: unsupported type");
    if (value.is_null()) return T{};
    auto inner = read<typename T::value_type>(value);
    if (!inner) return std::unexpected(inner.error());
    return T{std::move(*inner)};
  }
}

}  // namespace orvane::json
