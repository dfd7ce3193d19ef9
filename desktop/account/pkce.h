// The secrets of one sign-in: the callback nonce and the PKCE code verifier with its S256
// challenge (RFC 7636). Made fresh for every sign-in and kept only inside that flow; never logged.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvane::account {

inline constexpr std::string_view kCallbackPathPrefix = "/auth/callback/";

struct FlowSecrets {
  std::string nonce;      // random version 4 UUID, hyphenated, lower case
  std::string verifier;   // 96 characters of lower-case hexadecimal
  std::string challenge;  // base64url(SHA-256(verifier)), 43 characters

  // "/auth/callback/" followed by the nonce.
  std::string callback_path() const;
};

// Fails with kSignInFailed only when the system's entropy source does.
std::expected<FlowSecrets, std::string> make_flow_secrets();

// The S256 challenge of a verifier: SHA-256 of its ASCII bytes in URL-safe Base64 without padding.
std::string code_challenge(std::string_view verifier);

}  // namespace orvane::account
