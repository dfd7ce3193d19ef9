// Whether the backend's authentication service has Google sign-in enabled: its public settings.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/http/client.h"

namespace orvane::account {

// GET base URL + "/auth/v1/settings" with the publishable key as "apikey".
http::Request provider_settings_request(std::string_view base_url,
                                        std::string_view publishable_key);

// Enabled only when the reply is a 2xx JSON object whose "external" member is an object whose
// "google" member is the JSON value true (the text "true" does not count). Fails with
// kSignInFailed (transport failure, body not JSON), kSignInServiceUnavailable (other status)
// or kGoogleNotEnabled.
std::expected<void, std::string> read_provider_settings(const http::Result<http::Response>& reply);

}  // namespace orvane::account
