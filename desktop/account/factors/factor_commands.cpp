/*
 * Runs the list, enrol and challenge commands. Each gets a session stamp from refresh_session and
 * sends through send_auth_request_for_success with the stamp's token. Each then shapes its answer
 * and passes it through answer_if_unchanged, which replaces the answer with the check's error if
 * the session moved during the requests. A failing step's error text is returned unchanged.
 */
#include "desktop/account/factors/factor_commands.h"

#include <optional>

#include "desktop/account/epoch_seconds.h"
#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/auth_request.h"
#include "desktop/account/factors/factor_list.h"
#include "desktop/account/factors/factor_replies.h"
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/factors/session_check.h"
#include "desktop/account/session_refresh.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/uuid.h"
#include "platform/runtime/white_space.h"

// Request bodies and replies are built in plain functions: g++ 12 draws false warnings from
// braced JSON values inside a coroutine.
namespace orvane::account {
namespace {

using shell::CommandResult;

using runtime::fail;

// The factor type is fixed to "totp" and the name is the one already trimmed and checked in
// mfa_enroll.
nlohmann::json enrol_body(std::string name) {
  return {{"factor_type", "totp"}, {"friendly_name", std::move(name)}};
}

nlohmann::json factors_reply(nlohmann::json factors) {
  nlohmann::json answer = nlohmann::json::object();
  answer["factors"] = std::move(factors);
  return answer;
}

// The answer, once the re-check confirmed the session.
asio::awaitable<CommandResult> answer_if_unchanged(shell::AppState& state,
                                                   const SessionStamp& stamp,
                                                   CommandResult answer) {
  // The answer is built before this check and is thrown away if the check fails.
  auto unchanged = co_await check_session_unchanged(state, stamp);
  if (!unchanged) co_return fail(unchanged.error());
  co_return answer;
}

}  // namespace

asio::awaitable<CommandResult> mfa_list(std::shared_ptr<shell::AppState> state) {
  auto stamp = co_await refresh_session(state, std::nullopt);
  if (!stamp) co_return fail(stamp.error());
  auto list = co_await fetch_factors(*state, stamp->access_token);
  if (!list) co_return fail(list.error());
  co_return co_await answer_if_unchanged(*state, *stamp, factors_reply(std::move(list->factors)));
}

asio::awaitable<CommandResult> mfa_enroll(std::shared_ptr<shell::AppState> state,
                                          std::string friendly_name) {
  // The name is trimmed before both checks, so "   " counts as empty and surrounding spaces do not
  // count towards the byte limit.
  std::string name(runtime::trim_white_space(friendly_name));
  if (name.empty()) co_return fail(kEnterAuthenticatorName);
  // This is a limit on the number of bytes in the trimmed text, not on the number of characters.
  if (name.size() > kMaxFactorNameBytes) co_return fail(kAuthenticatorNameTooLong);
  // The name is checked before the refresh, so a bad name makes no network request.
  auto stamp = co_await refresh_session(state, std::nullopt);
  if (!stamp) co_return fail(stamp.error());
  AuthRequest request{.method = http::Method::post,
                      .path = "/auth/v1/factors",
                      .access_token = stamp->access_token,
                      .body = enrol_body(std::move(name))};
  auto reply = co_await send_auth_request_for_success(*state, std::move(request));
  if (!reply) co_return fail(reply.error());
  auto answer = enrolment_reply(*reply);
  // A reply that enrolment_reply cannot read fails at once, without the session check.
  if (!answer) co_return answer;
  co_return co_await answer_if_unchanged(*state, *stamp, std::move(answer));
}

asio::awaitable<CommandResult> mfa_challenge(std::shared_ptr<shell::AppState> state,
                                             std::string factor_id) {
  auto start = co_await start_factor_command(state, factor_id);
  if (!start) co_return fail(start.error());
  const std::string& id = start->id;
  const SessionStamp& stamp = start->stamp;
  const FactorList& list = start->list;
  // The factor must appear in the list seen by this same session before any request is made on it.
  if (!factor_in_list(list.factors, id)) co_return fail(kFactorNotFoundCode);
  AuthRequest request{.method = http::Method::post,
                      .path = "/auth/v1/factors/" + id + "/challenge",
                      .access_token = stamp.access_token,
                      .body = nlohmann::json::object()};
  auto reply = co_await send_auth_request_for_success(*state, std::move(request));
  if (!reply) co_return fail(reply.error());
  // The clock is read only after the reply has arrived.
  auto answer = challenge_reply(*reply, now_epoch_seconds(state->clock));
  if (!answer) co_return answer;
  co_return co_await answer_if_unchanged(*state, stamp, std::move(answer));
}

}  // namespace orvane::account
