/*
 * Hands out usable access tokens. refresh_session spawns a task that takes the SessionCache lock,
 * retries a failed start-up Keychain read and flushes any pending save. It then returns the cached
 * token, unless that token is near expiry or was just rejected; in that case the refresh token is
 * exchanged with the backend. The task answers over a one-shot channel. Generic failures are
 * traced with their step and reason, and only the generic text reaches the caller.
 */
#include "desktop/account/session_refresh.h"

#include <nlohmann/json.hpp>

#include "desktop/account/backend_request.h"
#include "desktop/account/delivery_hooks.h"
#include "desktop/account/epoch_seconds.h"
#include "desktop/account/session_store.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/failure_trace.h"
#include "platform/json/parse.h"
#include "platform/json/write.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/one_shot.h"
#include "platform/runtime/spawn.h"

namespace orvane::account {

namespace {

using RefreshResult = std::expected<SessionStamp, std::string>;

constexpr std::string_view kRefreshPath = "/auth/v1/token?grant_type=refresh_token";

using runtime::fail;

constexpr std::string_view kTraced = "session refresh";

// The step and reason go only to the trace; the caller sees kGenericFailure.
RefreshResult traced_failure(std::string_view step, std::string_view why) {
  shell::trace_generic_failure(kTraced, step, why);
  return fail(shell::kGenericFailure);
}

// Exchanges the cached refresh token for a new pair and makes it the saved session.
asio::awaitable<RefreshResult> exchange_refresh_token(std::shared_ptr<shell::AppState> state,
                                                      SessionCache& cache,
                                                      std::uint64_t generation) {
  // Needs cache.session to be set; refresh_session_task only calls this after checking that.
  auto body = json::write(nlohmann::json{{"refresh_token", cache.session->refresh_token}},
                          json::Layout::compact);
  if (!body) co_return traced_failure("the request body", body.error());
  // No time-out of its own: the backend client's applies.
  auto request = backend_json_post(*state, kRefreshPath, std::move(*body));
  request.body_cap = http::kAuthReplyCap;
  auto reply = co_await state->backend_client->fetch(std::move(request));
  if (!reply) co_return traced_failure("the token exchange", shell::exchange_outcome(reply));

  // The new expiry is now plus the reply's token lifetime. It is added with saturation so that a
  // huge lifetime cannot wrap round.
  if (reply->status >= 200 && reply->status <= 299) {
    auto value = json::parse(reply->body);
    if (!value) co_return traced_failure("the token exchange", shell::exchange_outcome(reply));
    auto access_token = read_token_member(*value, "access_token");
    auto refresh_token = read_token_member(*value, "refresh_token");
    // A 2xx without both tokens reports kIncompleteCredentials and leaves the cached session as it
    // was.
    if (!access_token || !refresh_token) co_return fail(kIncompleteCredentials);
    Session renewed{std::move(*access_token), std::move(*refresh_token),
                    saturating_add(now_epoch_seconds(state->clock), token_lifetime(*value)),
                    state->backend_base};
    replace_cached_session(cache, std::move(renewed));
    // If the save fails, no stamp is returned; the save's error text goes back instead.
    if (auto saved = flush_pending_session_save(cache); !saved) co_return fail(saved.error());
    co_return SessionStamp{cache.session->access_token, generation};
  }
  if (reply->status == 400 || reply->status == 401 || reply->status == 403) {
    // The grant was refused: the session stays (sign-out clears it), but nothing more may be
    // shown under it.
    co_await stop_delivery_for_rejected_session(state);
    co_return fail(kInvalidSessionCode);
  }
  // Any other status, 429 and 5xx among them, leaves the session untouched and reports the service
  // unavailable.
  co_return fail(kSignInServiceUnavailable);
}

// The whole refresh, under the SessionCache lock from start to end.
asio::awaitable<RefreshResult> refresh_session_task(std::shared_ptr<shell::AppState> state,
                                                    std::optional<SessionStamp> rejected) {
  auto cache = co_await state->session_cache.lock();
  // A stamp from another generation means a sign-in or sign-out came after the 401. Its rejection
  // must not lead to refreshing the newer session.
  if (rejected && (!cache->session || cache->generation != rejected->generation)) {
    co_return fail(kSessionChanged);
  }
  if (!rejected && !cache->session && state->keychain_read_failed.load()) {
    // Start-up could not read the Keychain (a locked Mac, say): try again now. The generation
    // stays as start-up left it, since only signing in or out moves it, and both clear the flag.
    auto saved = load_saved_session(state->backend_base);
    if (!saved) co_return fail(saved.error());
    // Cleared as soon as the read succeeds, even when it finds no session, so later calls do not
    // read the Keychain again.
    state->keychain_read_failed.store(false);
    if (!*saved) co_return fail(kSignInToContinue);
    cache->session = std::move(**saved);
    // The session has just been read from the Keychain, so there is nothing to write back.
    cache->pending_save = false;
  }
  // A save left pending earlier is retried first; while it keeps failing, no token is handed out.
  if (auto flushed = flush_pending_session_save(*cache); !flushed) {
    co_return fail(flushed.error());
  }
  if (!cache->session) co_return fail(kSignInToContinue);

  std::uint64_t generation = cache->generation;
  const Session& current = *cache->session;
  // Only the exact token the backend refused forces an exchange. A 401 for an older token of the
  // same generation gets the newer cached one instead.
  bool rejected_current = rejected && rejected->access_token == current.access_token;
  // Example: at now = 1000 the limit is 1060, so expires_at 1060 is exchanged and 1061 is handed
  // out.
  bool expiring =
      current.expires_at <= saturating_add(now_epoch_seconds(state->clock), kRefreshMarginSeconds);
  if (!rejected_current && !expiring) co_return SessionStamp{current.access_token, generation};
  // The cache guard stays held through the exchange, so a concurrent caller waits and then finds
  // the renewed token.
  co_return co_await exchange_refresh_token(state, *cache, generation);
}

asio::awaitable<void> run_refresh(std::shared_ptr<shell::AppState> state,
                                  std::optional<SessionStamp> rejected,
                                  runtime::OneShotSender<RefreshResult> reply) {
  auto result = co_await refresh_session_task(std::move(state), std::move(rejected));
  std::move(reply).send(std::move(result));
}

}  // namespace

asio::awaitable<RefreshResult> refresh_session(std::shared_ptr<shell::AppState> state,
                                               std::optional<SessionStamp> rejected) {
  auto [reply, answer] = runtime::one_shot<RefreshResult>();
  auto executor = state->executor;
  // The executor is copied out first, because state is moved into run_refresh in the same call.
  runtime::spawn(executor, run_refresh(std::move(state), std::move(rejected), std::move(reply)));
  // A task that ended abnormally closes the channel unsent.
  auto received = co_await answer.receive();
  if (!received) co_return traced_failure("the refresh task", "it ended without an answer");
  co_return std::move(*received);
}

}  // namespace orvane::account
