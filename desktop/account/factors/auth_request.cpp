/*
 * Sends one authentication request and turns its reply into a status and a JSON body or an error
 * text. build_request sets the headers, the POST body and the client cap. send_auth_request
 * rejects a 3xx before reading any body, counts each arriving piece against kAuthReplyCap and
 * parses a non-empty body. send_auth_request_for_success keeps only 2xx bodies and passes any
 * other status to map_auth_response_error. That function ranks the reply's error code against the
 * status class.
 */
#include "desktop/account/factors/auth_request.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "desktop/account/backend_action.h"  // kServiceUnavailable, kMaxErrorCodeScalars
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/session_refresh.h"  // kSessionChanged
#include "desktop/shell/app_state.h"
#include "platform/http/client.h"
#include "platform/json/parse.h"
#include "platform/json/write.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/utf8.h"

// The request is built outside the coroutine: g++ 12 draws false warnings from braced JSON
// values inside one, and destroys temporaries of a co_await expression twice.
namespace orvane::account {
namespace {

using AuthResult = std::expected<AuthReply, std::string>;

using runtime::fail;

std::expected<http::Request, std::string> build_request(const shell::AppState& state,
                                                        AuthRequest auth) {
  // The path is appended with no separator, which is why it must start with "/".
  http::Request request{.method = auth.method,
                        .url = state.backend_base + auth.path,
                        .headers = {{"apikey", state.publishable_key},
                                    {"Authorization", "Bearer " + auth.access_token}},
                        .timeout = kAuthRequestTimeout};
  if (auth.method == http::Method::post) {
    // A POST with no body sends the compact text of an empty object.
    auto body = json::write(auth.body.value_or(nlohmann::json::object()), json::Layout::compact);
    if (!body) return fail(shell::kGenericFailure);
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(*body);
  }
  // The client's own cap stays wide so that a 3xx is judged by its status alone; the reply
  // cap is counted below as the body arrives.
  request.body_cap = http::kActionReplyCap;
  return request;
}

// Only a too_large transfer error keeps its own text; every other transfer failure becomes the
// generic one.
std::string_view transfer_failure(const http::Error& error) {
  return error.code == http::ErrorCode::too_large ? kAuthResponseTooLarge : shell::kGenericFailure;
}

std::optional<std::string> text_member(const nlohmann::json& body, std::string_view name) {
  auto member = body.find(name);  // end() for a body that is not an object
  if (member == body.end() || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

// These codes are answered whatever the status, even with a 401 or a 5xx.
constexpr std::array<std::string_view, 2> kCodesAnyStatus = {"mfa_factor_name_conflict",
                                                             "insufficient_aal"};
// These codes are answered only when the status is not 401, 403, 408, 429 or 5xx.
constexpr std::array<std::string_view, 6> kCodesOtherStatus = {
    "mfa_factor_not_found",    "mfa_challenge_expired",     "mfa_verification_failed",
    "mfa_ip_address_mismatch", "mfa_verification_rejected", "too_many_enrolled_mfa_factors"};

bool among(const std::optional<std::string>& code, const auto& codes) {
  return code && std::ranges::find(codes, *code) != codes.end();
}

}  // namespace

asio::awaitable<AuthResult> send_auth_request(shell::AppState& state, AuthRequest auth) {
  auto request = build_request(state, std::move(auth));
  if (!request) co_return fail(request.error());
  auto stream = co_await state.backend_client->stream(std::move(*request));
  if (!stream) co_return fail(transfer_failure(stream.error()));
  const int status = stream->head().status;
  if (status >= 300 && status <= 399) co_return fail(kAuthUnexpectedResponse);

  std::string body;
  while (true) {
    auto piece = co_await stream->next();
    if (!piece) co_return fail(transfer_failure(piece.error()));
    // An empty optional marks the end of the body; an error is handled on the line above.
    if (!*piece) break;
    // The cap minus what has already arrived cannot underflow, because body never passes the cap.
    // For example, with a cap of 65536 and 65000 bytes already read, a 600-byte piece fails.
    if ((*piece)->size() > http::kAuthReplyCap - body.size()) co_return fail(kAuthResponseTooLarge);
    body += **piece;
  }
  // An empty body, such as a 204 reply, gives a null body rather than a parse failure.
  if (body.empty()) co_return AuthReply{static_cast<std::uint16_t>(status), nullptr};
  auto value = json::parse(body);
  if (!value) co_return fail(shell::kGenericFailure);
  co_return AuthReply{static_cast<std::uint16_t>(status), std::move(*value)};
}

asio::awaitable<std::expected<nlohmann::json, std::string>> send_auth_request_for_success(
    shell::AppState& state, AuthRequest request) {
  auto reply = co_await send_auth_request(state, std::move(request));
  if (!reply) co_return fail(reply.error());
  if (reply->status < 200 || reply->status > 299) {
    co_return std::unexpected(map_auth_response_error(reply->status, reply->body));
  }
  co_return std::move(reply->body);
}

// For example, status 400 with "mfa_challenge_expired" gives the code, status 500 with that code
// gives kSignInServiceUnavailable, and status 401 with "insufficient_aal" gives
// "insufficient_aal".
std::string map_auth_response_error(std::uint16_t status, const nlohmann::json& body) {
  auto code = text_member(body, "error_code");
  if (among(code, kCodesAnyStatus)) return *code;
  if (status == 401 || status == 403) return std::string(kSessionChanged);
  if (status == 408 || status == 429 || (status >= 500 && status <= 599)) {
    return std::string(kSignInServiceUnavailable);
  }
  // A 4xx other than 401, 403, 408 or 429 reaches this line; an unknown code or none gives
  // kAuthRequestRefused.
  if (among(code, kCodesOtherStatus)) return *code;
  return std::string(kAuthRequestRefused);
}

std::string action_error_text(const nlohmann::json& body) {
  auto error = text_member(body, "error");
  if (!error) return std::string(kServiceUnavailable);
  return std::string(runtime::utf8_cut(*error, kMaxErrorCodeScalars));
}

}  // namespace orvane::account
