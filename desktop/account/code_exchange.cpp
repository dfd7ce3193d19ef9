/*
 * Builds the PKCE token request and reads its reply; ordered_json keeps the body keys in their
 * written order, and read_code_exchange maps transport failure, a non-2xx status and a non-JSON
 * body to three distinct texts.
 */
#include "desktop/account/code_exchange.h"

#include "desktop/account/sign_in_texts.h"
#include "platform/json/parse.h"

namespace orvane::account {

http::Request code_exchange_request(std::string_view base_url, std::string_view publishable_key,
                                    std::string_view code, std::string_view verifier) {
  nlohmann::ordered_json body = {{"auth_code", code}, {"code_verifier", verifier}};
  return {
      .method = http::Method::post,
      .url = std::string(base_url) + "/auth/v1/token?grant_type=pkce",
      .headers = {{"apikey", std::string(publishable_key)}, {"Content-Type", "application/json"}},
      .body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
      .body_cap = http::kAuthReplyCap};
}

std::expected<nlohmann::json, std::string> read_code_exchange(
    const http::Result<http::Response>& reply) {
  if (!reply) return std::unexpected(std::string(kExchangeNotFinished));
  // The status is checked before the body, so an error reply's body is never parsed.
  if (reply->status < 200 || reply->status > 299) {
    return std::unexpected(std::string(kExchangeNotVerified));
  }
  auto tokens = json::parse(reply->body);
  if (!tokens) return std::unexpected(std::string(kExchangeReplyInvalid));
  return std::move(*tokens);
}

}  // namespace orvane::account
