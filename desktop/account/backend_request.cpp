/*
 * Builds a JSON POST to the backend; the URL is the base with `path` appended as is, so the path
 * must supply its own leading slash.
 */
#include "desktop/account/backend_request.h"

#include "desktop/shell/app_state.h"

namespace orvane::account {

http::Request backend_json_post(const shell::AppState& state, std::string_view path,
                                std::string json_body,
                                std::optional<std::string_view> access_token) {
  http::Request request{
      .method = http::Method::post,
      .url = state.backend_base + std::string(path),
      .headers = {{"apikey", state.publishable_key}, {"Content-Type", "application/json"}},
      .body = std::move(json_body)};
  if (access_token) {
    // Added only when a token is given, after the two fixed headers.
    request.headers.push_back({"Authorization", "Bearer " + std::string(*access_token)});
  }
  return request;
}

}  // namespace orvane::account
