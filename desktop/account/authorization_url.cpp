/*
 * Builds the Google sign-in address from the configured backend. The base URL is parsed and
 * checked, then only its host is kept and joined with the fixed authorize path and a five-field
 * query encoded by the URL library.
 */
#include "desktop/account/authorization_url.h"

#include <array>

#include "desktop/account/pkce.h"
#include "desktop/account/sign_in_texts.h"
#include "platform/url/url.h"

namespace orvane::account {

std::expected<std::string, std::string> authorization_url(std::string_view base_url,
                                                          std::string_view loopback_address,
                                                          std::string_view nonce,
                                                          std::string_view challenge) {
  const auto base = url::parse(base_url);
  if (!base || base->scheme() != "https" || base->host_kind() == url::HostKind::none ||
      base->host_kind() == url::HostKind::empty || base->has_credentials()) {
    return std::unexpected(std::string(kInvalidSignInConfiguration));
  }
  const std::array<url::FormField, 5> query = {{
      {"provider", "google"},
      {"redirect_to", "http://" + std::string(loopback_address) + std::string(kCallbackPathPrefix) +
                          std::string(nonce)},
      {"code_challenge", std::string(challenge)},
      {"code_challenge_method", "s256"},
      {"prompt", "select_account"},
  }};
  // Without credentials the origin part of the serialisation is exactly scheme, "//" and host.
  return "https://" + std::string(base->host()) + "/auth/v1/authorize?" +
         url::form_urlencoded_serialize(query);
}

}  // namespace orvane::account
