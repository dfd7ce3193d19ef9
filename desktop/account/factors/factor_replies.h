// Reading the authentication service's factor replies and the claims of the tokens it hands
// out: what a command answers is built only from what passed these checks.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::account {

inline constexpr std::size_t kMaxQrCodeBytes = 65'536;
inline constexpr std::size_t kMaxSecretBytes = 1'024;

// {"id", "totp": {"qr_code", "secret"}} from an enrolment reply, else kAuthInvalidResponse.
std::expected<nlohmann::json, std::string> enrolment_reply(const nlohmann::json& reply);

// {"expires_at", "id"} from a challenge reply, else kAuthInvalidResponse.
std::expected<nlohmann::json, std::string> challenge_reply(const nlohmann::json& reply,
                                                           std::uint64_t now);

// The new tokens must be the same person's, in the same server session, at the higher level:
// kAuthInvalidResponse for unreadable claims, kReauthenticationRequiredCode for others'.
std::expected<void, std::string> check_new_token(const std::string& access_token,
                                                 const std::string& user_id,
                                                 const std::string& session_id);

}  // namespace orvane::account
