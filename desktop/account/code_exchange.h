// The PKCE grant: the received authorisation code and the flow's verifier exchanged for the
// backend's tokens.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http/client.h"

namespace orvane::account {

// POST base URL + "/auth/v1/token?grant_type=pkce" with "apikey" and the JSON body
// {"auth_code": code, "code_verifier": verifier}, keys in that order. Only the client's own
// time-out applies.
http::Request code_exchange_request(std::string_view base_url, std::string_view publishable_key,
                                    std::string_view code, std::string_view verifier);

// The token reply: any JSON value of a 2xx reply (its members are checked by whoever builds the
// session). Fails with kExchangeNotFinished (transport), kExchangeNotVerified (other status) or
// kExchangeReplyInvalid (a 2xx body that is not JSON).
std::expected<nlohmann::json, std::string> read_code_exchange(
    const http::Result<http::Response>& reply);

}  // namespace orvane::account
