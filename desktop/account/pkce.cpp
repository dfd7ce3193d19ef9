/*
 * Makes the secrets of one sign-in from random version 4 UUIDs: one for the nonce and three joined
 * for the verifier. The S256 challenge is then derived from that verifier.
 */
#include "desktop/account/pkce.h"

#include "desktop/account/sign_in_texts.h"
#include "platform/runtime/base64.h"
#include "platform/runtime/sha256.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {

std::string FlowSecrets::callback_path() const { return std::string(kCallbackPathPrefix) + nonce; }

std::expected<FlowSecrets, std::string> make_flow_secrets() {
  FlowSecrets secrets;
  auto nonce = runtime::Uuid::random_v4();
  // Any entropy failure aborts the whole set, so no partly filled secrets are ever returned.
  if (!nonce) return std::unexpected(std::string(kSignInFailed));
  secrets.nonce = nonce->hyphenated();
  // Three UUIDs in their simple form: 96 hexadecimal characters, within RFC 7636's 43 to 128.
  for (int part = 0; part < 3; ++part) {
    auto random = runtime::Uuid::random_v4();
    if (!random) return std::unexpected(std::string(kSignInFailed));
    secrets.verifier += random->simple();
  }
  // Computed last, from the complete verifier built from all three UUIDs.
  secrets.challenge = code_challenge(secrets.verifier);
  return secrets;
}

std::string code_challenge(std::string_view verifier) {
  const runtime::Sha256Digest digest = runtime::sha256(verifier);
  return runtime::base64url_encode(std::span<const std::uint8_t>(digest));
}

}  // namespace orvane::account
