#include "desktop/account/factors/factor_verify.h"

#include <algorithm>
#include <optional>

#include "core/payment_links.h"
#include "desktop/account/epoch_seconds.h"
#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/auth_request.h"
#include "desktop/account/factors/factor_list.h"
#include "desktop/account/factors/factor_replies.h"
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/session_refresh.h"
#include "desktop/account/session_store.h"
#include "desktop/account/token_reply.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/one_shot.h"
#include "platform/runtime/spawn.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using Checked = std::expected<void, std::string>;

using runtime::fail;

bool is_six_digits(std::string_view code) {
  return code.size() == 6 && std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; });
}

AuthRequest verify_request(const std::string& factor_id, std::string access_token,
                           std::string challenge_id, std::string code) {
  return {
      .method = http::Method::post,
      .path = "/auth/v1/factors/" + factor_id + "/verify",
      .access_token = std::move(access_token),
      .body = nlohmann::json{{"challenge_id", std::move(challenge_id)}, {"code", std::move(code)}}};
}

AuthRequest user_request(std::string access_token) {
  return {.method = http::Method::get,
          .path = "/auth/v1/user",
          .access_token = std::move(access_token)};
}

// The session the verification reply makes, its lifetime read as a refresh reads it.
std::expected<Session, std::string> upgraded_session(const shell::AppState& state,
                                                     const nlohmann::json& tokens) {
  auto access_token = read_token_member(tokens, "access_token");
  if (!access_token) return fail(access_token.error());
  auto refresh_token = read_token_member(tokens, "refresh_token");
  if (!refresh_token) return fail(refresh_token.error());
  return Session{std::move(*access_token), std::move(*refresh_token),
                 saturating_add(now_epoch_seconds(state.clock), token_lifetime(tokens)),
                 state.backend_base};
}

nlohmann::json verified_reply() { return {{"verified", true}}; }
nlohmann::json persisted_reply() { return {{"persisted", true}}; }

// The new token works: the service gives the same person's record for it. A request that
// fails, or a status other than 2xx, 401 and 403, is tried again after a pause.
asio::awaitable<Checked> confirm_new_token(shell::AppState& state, std::string access_token,
                                           std::string user_id) {
  for (int attempt = 0; attempt < kConfirmationAttempts; ++attempt) {
    if (attempt > 0) co_await state.clock.sleep_for(kConfirmationPause);
    auto request = user_request(access_token);
    auto reply = co_await send_auth_request(state, std::move(request));
    if (!reply) continue;
    if (reply->status == 401 || reply->status == 403) co_return fail(kReauthenticationRequiredCode);
    if (reply->status < 200 || reply->status > 299) continue;
    auto id = read_uuid_member(reply->body, "id");
    if (!id) co_return fail(id.error());
    if (*id != user_id) co_return fail(kReauthenticationRequiredCode);
    co_return Checked{};
  }
  co_return fail(kReauthenticationRequiredCode);
}

// Whose session the current token is, and that the factor is among theirs.
struct Identity {
  std::string user_id;
  std::string session_id;
};

asio::awaitable<std::expected<Identity, std::string>> read_identity(shell::AppState& state,
                                                                    std::string access_token,
                                                                    std::string factor_id) {
  auto claims = parse_token_claims(access_token);
  if (!claims) co_return fail(claims.error());
  auto session_id = read_uuid_member(*claims, "session_id");
  if (!session_id) co_return fail(session_id.error());
  auto list = co_await fetch_factors(state, std::move(access_token));
  if (!list) co_return fail(list.error());
  auto sub = read_uuid_member(*claims, "sub");
  if (!sub) co_return fail(sub.error());
  if (*sub != list->user_id) co_return fail(kSessionChanged);
  if (!factor_in_list(list->factors, factor_id)) co_return fail(kFactorNotFoundCode);
  co_return Identity{std::move(list->user_id), std::move(*session_id)};
}

// The session that the service's new tokens make, once they are checked and confirmed.
asio::awaitable<std::expected<Session, std::string>> verified_session(shell::AppState& state,
                                                                      AuthRequest verification,
                                                                      Identity identity) {
  auto tokens = co_await send_auth_request_for_success(state, std::move(verification));
  if (!tokens) co_return fail(tokens.error());
  auto upgraded = upgraded_session(state, *tokens);
  if (!upgraded) co_return fail(upgraded.error());
  auto same = check_new_token(upgraded->access_token, identity.user_id, identity.session_id);
  if (!same) co_return fail(same.error());
  auto confirmed = co_await confirm_new_token(state, upgraded->access_token, identity.user_id);
  if (!confirmed) co_return fail(confirmed.error());
  co_return std::move(*upgraded);
}

// From here on the new session is applied: no link prepared under the old tokens may open, and
// a failed save leaves the session current with its save pending, so that the next refresh
// writes it before it hands out any token.
CommandResult apply_upgraded_session(shell::AppState& state, SessionCache& cache,
                                     Session upgraded) {
  core::clear_payment_links(*state.payment_link_store.lock());
  replace_cached_session(cache, std::move(upgraded));
  if (!flush_pending_session_save(cache)) return fail(kPersistencePendingCode);
  return verified_reply();
}

asio::awaitable<void> run_verification(std::shared_ptr<shell::AppState> state,
                                       std::string factor_id, std::string challenge_id,
                                       std::string code,
                                       runtime::OneShotSender<CommandResult> reply) {
  auto result = co_await verify_mfa_task(std::move(state), std::move(factor_id),
                                         std::move(challenge_id), std::move(code));
  std::move(reply).send(std::move(result));
}

}  // namespace

asio::awaitable<CommandResult> mfa_verify(std::shared_ptr<shell::AppState> state,
                                          VerifyArguments args) {
  auto factor = runtime::Uuid::parse(args.factor_id);
  auto challenge = runtime::Uuid::parse(args.challenge_id);
  if (!factor || !challenge) co_return fail(kInvalidFactorId);
  if (!is_six_digits(args.code)) co_return fail(kEnterSixDigitCode);
  auto [reply, answer] = runtime::one_shot<CommandResult>();
  auto executor = state->executor;
  runtime::spawn(executor,
                 run_verification(std::move(state), factor->hyphenated(), challenge->hyphenated(),
                                  std::move(args.code), std::move(reply)));
  // A task that ended abnormally closes the channel unsent.
  auto received = co_await answer.receive();
  if (!received) co_return fail(shell::kGenericFailure);
  co_return std::move(*received);
}

asio::awaitable<CommandResult> verify_mfa_task(std::shared_ptr<shell::AppState> state,
                                               std::string factor_id, std::string challenge_id,
                                               std::string code) {
  auto stamp = co_await refresh_session(state, std::nullopt);
  if (!stamp) co_return fail(stamp.error());

  // Held to the end: nothing may change the session between the verification and the storing
  // of its result. Other refreshes wait meanwhile (the lock is asynchronous).
  auto cache = co_await state->session_cache.lock();
  if (!cache->session || cache->generation != stamp->generation) co_return fail(kSessionChanged);
  // A refresh within the same generation may have renewed the token since.
  const std::string current = cache->session->access_token;
  auto identity = co_await read_identity(*state, current, factor_id);
  if (!identity) co_return fail(identity.error());

  auto verification = verify_request(factor_id, current, std::move(challenge_id), std::move(code));
  auto upgraded = co_await verified_session(*state, std::move(verification), *identity);
  if (!upgraded) co_return fail(upgraded.error());
  co_return apply_upgraded_session(*state, *cache, std::move(*upgraded));
}

asio::awaitable<CommandResult> mfa_retry_persistence(std::shared_ptr<shell::AppState> state) {
  auto cache = co_await state->session_cache.lock();
  if (!cache->session) co_return fail(kSignInToContinue);
  if (!flush_pending_session_save(*cache)) co_return fail(kPersistencePendingCode);
  co_return persisted_reply();
}

}  // namespace orvane::account
