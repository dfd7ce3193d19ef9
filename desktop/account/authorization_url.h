// The address the person's browser opens to sign in with Google: the backend's authorisation
// endpoint with the PKCE challenge and the loopback redirect.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvane::account {

// `base_url` must be an https URL with a host and without credentials (a port is allowed), else
// kInvalidSignInConfiguration. Its path, query and fragment are replaced: the path becomes
// "/auth/v1/authorize" and the query lists provider, redirect_to (to "http://" +
// `loopback_address` + "/auth/callback/" + `nonce`), code_challenge, code_challenge_method and
// prompt, in that order, form-encoded.
std::expected<std::string, std::string> authorization_url(std::string_view base_url,
                                                          std::string_view loopback_address,
                                                          std::string_view nonce,
                                                          std::string_view challenge);

}  // namespace orvane::account
