// Reading a token reply of the authentication service (a refresh grant, a factor
// verification): the two tokens and the lifetime of the new pair.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::account {

inline constexpr std::string_view kIncompleteCredentials =
    "Sign-in service returned incomplete credentials. Please retry.";
inline constexpr std::size_t kMaxTokenBytes = 16'384;
inline constexpr std::uint64_t kMaxTokenLifetimeSeconds = 86'400;
inline constexpr std::uint64_t kDefaultTokenLifetimeSeconds = 3'600;

// The member `key` of `reply` when it is a string of 1 to kMaxTokenBytes bytes, else
// kIncompleteCredentials.
std::expected<std::string, std::string> read_token_member(const nlohmann::json& reply,
                                                          std::string_view key);

// The lifetime the service gave the new pair, at most a day; an hour when it gave none usable
// (absent, negative, fractional or not a number).
std::uint64_t token_lifetime(const nlohmann::json& reply);

}  // namespace orvane::account
