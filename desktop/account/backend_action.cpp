#include "desktop/account/backend_action.h"

#include <optional>

#include "core/payment_links.h"
#include "desktop/account/action_rules.h"
#include "desktop/account/backend_request.h"
#include "desktop/account/delivery_hooks.h"
#include "desktop/account/payment_link_reply.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/failure_trace.h"
#include "platform/json/parse.h"
#include "platform/json/write.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/utf8.h"

// co_await stays out of conditions here: g++ 12 miscompiles a co_await on the right of &&
// (the task traps at run time). For g++ 12 too, the request body is built outside the
// coroutine: a braced JSON value inside it draws a false mismatched-new-delete warning.
namespace orvane::account {

namespace {

using ActionResult = std::expected<nlohmann::json, std::string>;

constexpr std::string_view kActionPath = "/functions/v1/api";

using runtime::fail;

// {"action", "payload"} as sent; fails only when a text in the payload is not UTF-8.
std::expected<std::string, std::string> action_body(const std::string& action,
                                                    nlohmann::json payload) {
  return json::write(nlohmann::json{{"action", action}, {"payload", std::move(payload)}},
                     json::Layout::compact);
}

// Whether the token's signed-in session is still the current one, as of now.
asio::awaitable<bool> same_session(shell::AppState& state, const SessionStamp& token) {
  auto cache = co_await state.session_cache.lock();
  co_return cache->session && cache->generation == token.generation;
}

std::optional<std::string> error_code(const nlohmann::json& reply) {
  auto error = reply.find("error");  // end() for a reply that is not an object
  if (error == reply.end() || !error->is_string()) return std::nullopt;
  return error->get<std::string>();
}

// The text of an error reply (any status but 2xx and 401).
asio::awaitable<std::string> error_reply_text(const std::shared_ptr<shell::AppState>& state,
                                              const std::string& action,
                                              const nlohmann::json& reply,
                                              const SessionStamp& token) {
  auto code = error_code(reply);
  if (code == "account_closure_requested" || code == "account_suspended") {
    bool ended = co_await invalidate_current_session(state, token);
    if (!ended) co_return std::string(kSessionChanged);
  }
  if (code == "mfa_required" || failure_is_session_bound(action)) {
    bool same = co_await same_session(*state, token);
    if (!same) co_return std::string(kSessionChanged);
  }
  if (!code) co_return std::string(kServiceUnavailable);
  co_return std::string(runtime::utf8_cut(*code, kMaxErrorCodeScalars));
}

// The value of a 2xx reply.
asio::awaitable<ActionResult> success_reply(const std::shared_ptr<shell::AppState>& state,
                                            const std::string& action, nlohmann::json reply,
                                            const SessionStamp& token) {
  if (action == "checkout" || action == "payout_onboard") {
    auto prepared = co_await prepare_reply_payment_link(state, action, reply, token);
    if (!prepared) co_return fail(prepared.error());
  } else if (is_session_bound(action)) {
    bool same = co_await same_session(*state, token);
    if (!same) co_return fail(kSessionChanged);
  }
  co_return reply;
}

// The reply to the request (or why none came) and the token it was sent with: after a 401
// the token is refreshed once and the request sent again, identical but for the bearer.
struct Sent {
  http::Result<http::Response> reply;
  SessionStamp token;
};

asio::awaitable<std::expected<Sent, std::string>> send_with_one_renewal(
    const std::shared_ptr<shell::AppState>& state, const std::string& action, std::string body,
    SessionStamp token) {
  for (bool resent = false;; resent = true) {
    auto request = backend_json_post(*state, kActionPath, body, token.access_token);
    request.timeout = action_timeout(action);
    auto reply = co_await state->backend_client->fetch(std::move(request));
    if (!reply || reply->status != 401) co_return Sent{std::move(reply), std::move(token)};
    if (resent) {
      bool ended = co_await invalidate_current_session(state, token);
      co_return fail(ended ? kInvalidSessionCode : kSessionChanged);
    }
    auto renewed = co_await refresh_session(state, token);
    if (!renewed) {
      if (renewed.error() == shell::kGenericFailure) {
        shell::trace_generic_failure(action, "the session refresh after a 401",
                                     "the refresh's own line says where");
      }
      co_return fail(renewed.error());
    }
    // Signing the other sessions out is never sent twice: the person retries it.
    if (action == "sign_out_others") co_return fail(kSessionChanged);
    token = std::move(*renewed);
  }
}

}  // namespace

asio::awaitable<ActionResult> call_backend_action(std::shared_ptr<shell::AppState> state,
                                                  std::string action, nlohmann::json payload) {
  if (state->backend_base.empty() || state->publishable_key.empty()) {
    co_return fail(kConnectBackendFirst);
  }
  auto body = action_body(action, std::move(payload));
  if (!body) {
    shell::trace_generic_failure(action, "the request body", body.error());
    co_return fail(shell::kGenericFailure);
  }
  auto token = co_await refresh_session(state, std::nullopt);
  if (!token) {
    if (token.error() == shell::kGenericFailure) {
      shell::trace_generic_failure(action, "the session refresh",
                                   "the refresh's own line says where");
    }
    co_return fail(token.error());
  }

  auto sent = co_await send_with_one_renewal(state, action, std::move(*body), std::move(*token));
  if (!sent) co_return fail(sent.error());
  auto& [reply, used] = *sent;
  auto value = reply ? json::parse(reply->body) : std::unexpected(json::Error{});
  if (!value) {
    auto text = co_await guard_session_bound_action(action, state, used);
    if (text == shell::kGenericFailure) {
      shell::trace_generic_failure(action, "the action's exchange", shell::exchange_outcome(reply));
    }
    co_return fail(text);
  }
  if (reply->status >= 200 && reply->status <= 299) {
    co_return co_await success_reply(state, action, std::move(*value), used);
  }
  auto text = co_await error_reply_text(state, action, *value, used);
  co_return fail(text);
}

asio::awaitable<bool> invalidate_current_session(std::shared_ptr<shell::AppState> state,
                                                 SessionStamp token) {
  // Held across the pause and the hide, so no refresh or session change comes in between.
  auto cache = co_await state->session_cache.lock();
  if (!cache->session || cache->generation != token.generation ||
      cache->session->access_token != token.access_token) {
    co_return false;
  }
  core::clear_payment_links(*state->payment_link_store.lock());
  co_await stop_delivery_for_rejected_session(state);
  co_return true;
}

asio::awaitable<std::string> guard_session_bound_action(std::string action,
                                                        std::shared_ptr<shell::AppState> state,
                                                        SessionStamp token) {
  if (failure_is_session_bound(action)) {
    bool same = co_await same_session(*state, token);
    if (!same) co_return std::string(kSessionChanged);
  }
  co_return std::string(shell::kGenericFailure);
}

}  // namespace orvane::account
