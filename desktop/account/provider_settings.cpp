/*
 * Builds the request for the authentication service's public settings. It reads the reply along
 * the path external, then google, turning each way the reply can fall short into a text for the
 * person.
 */
#include "desktop/account/provider_settings.h"

#include "desktop/account/sign_in_texts.h"
#include "platform/json/parse.h"

namespace orvane::account {

http::Request provider_settings_request(std::string_view base_url,
                                        std::string_view publishable_key) {
  return {.method = http::Method::get,
          .url = std::string(base_url) + "/auth/v1/settings",
          .headers = {{"apikey", std::string(publishable_key)}},
          .body_cap = http::kAuthReplyCap};
}

std::expected<void, std::string> read_provider_settings(const http::Result<http::Response>& reply) {
  if (!reply) return std::unexpected(std::string(kSignInFailed));
  // Both bounds are inclusive: 200 and 299 pass, while 199 or 300 become
  // kSignInServiceUnavailable.
  if (reply->status < 200 || reply->status > 299) {
    return std::unexpected(std::string(kSignInServiceUnavailable));
  }
  const auto settings = json::parse(reply->body);
  if (!settings) return std::unexpected(std::string(kSignInFailed));
  // Valid JSON that is not an object, such as an array, counts as Google not enabled rather than
  // as a broken reply.
  if (!settings->is_object()) return std::unexpected(std::string(kGoogleNotEnabled));
  const auto external = settings->find("external");
  if (external == settings->end() || !external->is_object()) {
    return std::unexpected(std::string(kGoogleNotEnabled));
  }
  const auto google = external->find("google");
  // A missing "google", a false value or any non-boolean all end here with the same text.
  if (google == external->end() || !google->is_boolean() || !google->get<bool>()) {
    return std::unexpected(std::string(kGoogleNotEnabled));
  }
  return {};
}

}  // namespace orvane::account
