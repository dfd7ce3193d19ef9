// Reading what the authentication service hands out: identifiers, the claims inside an access
// token, and a challenge's expiry. Every failure is kAuthInvalidResponse.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::account {

inline constexpr std::size_t kMaxClaimsBytes = 65'536;
inline constexpr std::uint64_t kMaxChallengeSeconds = 86'400;

// The JSON value in the token's middle part (between its first and second ".", or after the
// first when there is no second), URL-safe Base64 without padding, at most kMaxClaimsBytes
// decoded. The signature is not checked: the service checks it, the claims only say whose
// session the token belongs to.
std::expected<nlohmann::json, std::string> parse_token_claims(std::string_view token);

// The member `name` of the object `value` as a UUID in any usual text form (1 to 64 bytes),
// given back hyphenated in lower case.
std::expected<std::string, std::string> read_uuid_member(const nlohmann::json& value,
                                                         std::string_view name);

// Whether a challenge reply's "expires_at" is a whole second after `now` and at most a day
// ahead.
bool challenge_expiry_ok(const nlohmann::json& expires_at, std::uint64_t now);

}  // namespace orvane::account
