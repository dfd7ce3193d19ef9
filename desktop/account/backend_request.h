// Requests to the backend project: every address starts from the configured base URL, every
// request carries the publishable key as "apikey", and an authorised one adds the session's
// bearer token (a value that never reaches any log).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/message.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// A POST of a JSON body to `path` (which begins with "/"), with the bearer token when given.
http::Request backend_json_post(const shell::AppState& state, std::string_view path,
                                std::string json_body,
                                std::optional<std::string_view> access_token = std::nullopt);

}  // namespace orvane::account
