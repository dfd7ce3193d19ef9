// One request to the backend's authentication service on behalf of the signed-in person, as
// the factor commands make it: the publishable key and the bearer token, 10 seconds for the
// whole exchange, no redirect followed, and at most 64 KiB of reply, counted as it arrives.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http/message.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

inline constexpr runtime::Duration kAuthRequestTimeout = std::chrono::seconds(10);

struct AuthRequest {
  http::Method method = http::Method::get;
  std::string path;  // appended to the backend base URL; starts with "/"
  std::string access_token;
  std::optional<nlohmann::json> body{};  // POST only; none is sent as {}
};

struct AuthReply {
  std::uint16_t status = 0;
  nlohmann::json body;  // null for an empty body

  friend bool operator==(const AuthReply&, const AuthReply&) = default;
};

// The reply whatever its status (the caller judges it), or an error text: the generic failure
// for a request that could not be sent, timed out, broke while its body was read or answered
// something that is not JSON; kAuthUnexpectedResponse for a 3xx, whose body is not read;
// kAuthResponseTooLarge once the body passes the cap.
asio::awaitable<std::expected<AuthReply, std::string>> send_auth_request(shell::AppState& state,
                                                                         AuthRequest request);

// The body of a 2xx reply; for any other status, map_auth_response_error's text or code.
asio::awaitable<std::expected<nlohmann::json, std::string>> send_auth_request_for_success(
    shell::AppState& state, AuthRequest request);

// The text or code for a reply whose status is not 2xx, from its status and its body's
// "error_code".
std::string map_auth_response_error(std::uint16_t status, const nlohmann::json& body);

// The text of a refused backend action read through send_auth_request: its "error" text, cut as
// the action call cuts it, else kServiceUnavailable.
std::string action_error_text(const nlohmann::json& body);

}  // namespace orvane::account
