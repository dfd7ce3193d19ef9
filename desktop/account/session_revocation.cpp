/*
 * Revokes signed-out sessions on the backend. revoke_pending_sessions queues the tokens and runs
 * an immediate pass if no other pass holds the permit. When the result is unconfirmed, it spawns
 * at most one background pass. A pass takes the whole queue, works from the newest entry back, and
 * for each entry tries logout, refreshing the pair when logout is refused. Entries that failed or
 * ran out of time go back to the front of the queue. The result is confirmed only when the queue
 * ends empty and nothing was ever dropped.
 */
#include "desktop/account/session_revocation.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "desktop/account/session_refresh.h"
#include "desktop/shell/app_state.h"
#include "platform/http/message.h"
#include "platform/json/parse.h"
#include "platform/json/write.h"
#include "platform/runtime/spawn.h"

// co_await stays out of conditions and the operands of && and || here (g++ 12).
namespace orvane::account {
namespace {

constexpr std::string_view kLogoutPath = "/auth/v1/logout?scope=local";
constexpr std::string_view kRefreshPath = "/auth/v1/token?grant_type=refresh_token";
// A ceiling for each request; request_limit shortens it as the pass deadline nears.
constexpr runtime::Duration kRequestLimit = std::chrono::seconds(5);

// How one revocation ended; the last two send it back to the queue.
enum class Outcome { revoked, nothing_left, failed, cut_short };

enum class LogoutAnswer { revoked, rejected, retryable, failed };
enum class RefreshAnswer { renewed, gone, retryable, failed };

bool success(int status) { return status >= 200 && status <= 299; }
// 429 and every 5xx are worth retrying; any other non-2xx status is final.
bool retryable(int status) { return status == 429 || (status >= 500 && status <= 599); }

LogoutAnswer classify_logout(const http::Result<http::Response>& reply) {
  // No reply at all is retried like a server error.
  if (!reply) return LogoutAnswer::retryable;
  if (success(reply->status)) return LogoutAnswer::revoked;
  // 401 or 403 may only mean the access token expired, so revoke tries a refresh before giving up.
  if (reply->status == 401 || reply->status == 403) return LogoutAnswer::rejected;
  if (retryable(reply->status)) return LogoutAnswer::retryable;
  return LogoutAnswer::failed;
}

const std::string* usable_token(const nlohmann::json& reply, std::string_view key) {
  auto member = reply.find(key);
  if (member == reply.end() || !member->is_string()) return nullptr;
  const auto& token = member->get_ref<const std::string&>();
  // Empty tokens and those over kMaxTokenBytes count as missing. The pointer points into reply and
  // is valid only while reply lives.
  return token.empty() || token.size() > kMaxTokenBytes ? nullptr : &token;
}

// The service's error code: "error_code", or "code" when that is absent or not a text.
std::string_view error_code_of(const nlohmann::json& body) {
  // "error_code" is tried first, so for {"error_code":"x","code":"y"} the result is x. The view
  // points into body.
  for (const char* key : {"error_code", "code"}) {
    auto member = body.find(key);
    if (member != body.end() && member->is_string()) return member->get_ref<const std::string&>();
  }
  return {};
}

// A renewed pair replaces the entry's tokens.
RefreshAnswer classify_refresh(const http::Result<http::Response>& reply,
                               PendingRevocation& entry) {
  if (!reply) return RefreshAnswer::retryable;  // no answer, unreadable or oversized body
  const int status = reply->status;
  if (success(status)) {
    auto body = json::parse(reply->body);
    // A 2xx without a usable pair is treated like no answer and retried.
    if (!body || !body->is_object()) return RefreshAnswer::retryable;
    const std::string* access_token = usable_token(*body, "access_token");
    const std::string* refresh_token = usable_token(*body, "refresh_token");
    if (access_token == nullptr || refresh_token == nullptr) return RefreshAnswer::retryable;
    // The entry is overwritten only here, so a later requeue keeps the renewed pair.
    entry = {*access_token, *refresh_token};
    return RefreshAnswer::renewed;
  }
  // These refusals mean gone only for the two codes naming a missing session or refresh token. Any
  // other code, or an unreadable body, ends the entry as failed.
  if (status == 400 || status == 401 || status == 403 || status == 422) {
    auto body = json::parse(reply->body);
    if (!body || !body->is_object()) return RefreshAnswer::failed;
    std::string_view code = error_code_of(*body);
    const bool gone = code == "session_not_found" || code == "refresh_token_not_found";
    return gone ? RefreshAnswer::gone : RefreshAnswer::failed;
  }
  return retryable(status) ? RefreshAnswer::retryable : RefreshAnswer::failed;
}

class Pass {
 public:
  // The deadline is fixed at construction from policy.budget, so all entries of one pass share a
  // single budget.
  Pass(const RevocationBackend& backend, runtime::Clock& clock, RevocationPolicy policy)
      : backend_(backend),
        clock_(clock),
        policy_(policy),
        deadline_(clock.deadline_after(policy.budget)) {}

  bool time_left() const { return clock_.now() < deadline_; }

  // Attempts until revoked, gone, refused for good, out of attempts or out of time.
  asio::awaitable<Outcome> revoke(PendingRevocation& entry) const {
    // Set once a refresh has renewed this entry's pair; it allows only one refresh-and-retry after
    // a refusal.
    bool refreshed = false;
    for (int attempts = 0;;) {
      // The first attempt starts at once. Later ones wait retry_pause, and a pause cut off by the
      // deadline ends the entry as cut_short.
      if (attempts != 0) {
        const bool paused = co_await runtime::with_deadline(clock_, deadline_,
                                                            clock_.sleep_for(policy_.retry_pause));
        if (!paused) co_return Outcome::cut_short;
      }
      ++attempts;
      // Example: with max_attempts = 3, attempts 1 and 2 may loop again, and any non-revoking
      // outcome of the third ends as failed.
      const bool another = attempts < policy_.max_attempts;
      if (!time_left()) co_return Outcome::cut_short;
      auto reply = co_await backend_.client->fetch(logout_request(entry));
      const LogoutAnswer answer = classify_logout(reply);
      if (answer == LogoutAnswer::revoked) co_return Outcome::revoked;
      if (answer == LogoutAnswer::failed) co_return Outcome::failed;
      if (answer == LogoutAnswer::rejected) {
        // The access token may just have expired; a second refusal after a refresh is final.
        if (refreshed) co_return Outcome::failed;
        if (!time_left()) co_return Outcome::cut_short;
        auto renewal = co_await backend_.client->fetch(refresh_request(entry));
        const RefreshAnswer refresh = classify_refresh(renewal, entry);
        if (refresh == RefreshAnswer::gone) co_return Outcome::nothing_left;
        if (refresh == RefreshAnswer::failed) co_return Outcome::failed;
        // A retryable refresh leaves refreshed unchanged, so a later refusal may try a refresh
        // again.
        refreshed = refreshed || refresh == RefreshAnswer::renewed;
      }
      // A retryable logout, or a refusal followed by a renewed or retryable refresh, falls through
      // here and loops while attempts remain.
      if (!another) co_return Outcome::failed;
    }
  }

 private:
  // The request's own limit, cut to the time left in the pass.
  runtime::Duration request_limit() const {
    // Example: 2 s left gives 2 s, 12 s left gives the 5 s ceiling, and a passed deadline gives
    // zero.
    return std::clamp<runtime::Duration>(deadline_ - clock_.now(), runtime::Duration(0),
                                         kRequestLimit);
  }

  http::Request logout_request(const PendingRevocation& entry) const {
    return {.method = http::Method::post,
            .url = backend_.base_url + std::string(kLogoutPath),
            .headers = {{"apikey", backend_.publishable_key},
                        {"Authorization", "Bearer " + entry.access_token}},
            .timeout = request_limit(),
            .body_cap = http::kAuthReplyCap};
  }

  http::Request refresh_request(const PendingRevocation& entry) const {
    // Writing an object of one text member cannot fail.
    std::string body =
        json::write(nlohmann::json{{"refresh_token", entry.refresh_token}}, json::Layout::compact)
            .value_or(std::string());
    return {.method = http::Method::post,
            .url = backend_.base_url + std::string(kRefreshPath),
            .headers = {{"apikey", backend_.publishable_key}, {"Content-Type", "application/json"}},
            .body = std::move(body),
            .timeout = request_limit(),
            .body_cap = http::kAuthReplyCap};
  }

  // backend_ and clock_ are references, so a Pass must not outlive the objects it was built from.
  const RevocationBackend& backend_;
  runtime::Clock& clock_;
  const RevocationPolicy policy_;
  const runtime::Instant deadline_;
};

// Back to the front of the queue, so that unrevoked entries keep their old order; with no
// room left it is discarded.
void requeue(RevocationQueue& queue, PendingRevocation entry) {
  // Room is checked under the list lock, because a new sign-out may have filled the list during
  // the pass. In that case the entry being requeued is the one lost.
  queue.list.with([&](RevocationList& list) {
    if (list.pending.size() >= kMaxPendingRevocations) {
      list.dropped = true;
    } else {
      list.pending.push_front(std::move(entry));
    }
  });
}

RevocationBackend backend_of(const shell::AppState& state) {
  return {state.backend_client, state.backend_base, state.publishable_key};
}

// The background pass: waits its turn, and never starts another; the next command does.
asio::awaitable<void> revoke_sessions_task(std::shared_ptr<RevocationQueue> queue,
                                           RevocationBackend backend, runtime::Clock& clock) {
  // Waits for any running pass. retry_scheduled is cleared only after this pass, so commands
  // arriving meanwhile spawn no second task.
  runtime::AsyncMutex::Guard permit = co_await queue->pass_permit.lock();
  (void)co_await server_sign_out(queue, std::move(backend), clock, kBackgroundRevocation);
  queue->retry_scheduled.store(false);
}

}  // namespace

nlohmann::json serialize_revocation_status(RevocationStatus status) {
  switch (status) {
    case RevocationStatus::nothing_to_revoke:
      return "nothing_to_revoke";
    case RevocationStatus::confirmed:
      return "confirmed";
    case RevocationStatus::unconfirmed:
      break;
  }
  // Reached for unconfirmed and for any value outside the named cases.
  return "unconfirmed";
}

asio::awaitable<RevocationStatus> server_sign_out(std::shared_ptr<RevocationQueue> queue,
                                                  RevocationBackend backend, runtime::Clock& clock,
                                                  RevocationPolicy policy) {
  const Pass pass(backend, clock, policy);
  // The whole list is taken in one step, so entries added during the pass wait for the next one.
  std::deque<PendingRevocation> taken =
      queue->list.with([](RevocationList& list) { return std::exchange(list.pending, {}); });
  const bool found = !taken.empty();
  while (!taken.empty()) {
    // Taking from the back and requeuing at the front leaves unrevoked entries in their original
    // oldest-first order.
    PendingRevocation entry = std::move(taken.back());
    taken.pop_back();
    // Entries reached after the deadline send no request but are still requeued.
    Outcome outcome = Outcome::cut_short;
    if (pass.time_left()) outcome = co_await pass.revoke(entry);
    if (outcome == Outcome::failed || outcome == Outcome::cut_short) {
      requeue(*queue, std::move(entry));
    }
  }
  co_return queue->list.with([&](const RevocationList& list) {
    // dropped is never reset, so once any entry has been lost every later pass reports
    // unconfirmed.
    if (list.dropped || !list.pending.empty()) return RevocationStatus::unconfirmed;
    return found ? RevocationStatus::confirmed : RevocationStatus::nothing_to_revoke;
  });
}

asio::awaitable<RevocationStatus> revoke_pending_sessions(std::shared_ptr<shell::AppState> state,
                                                          std::optional<Session> session) {
  std::shared_ptr<RevocationQueue> queue = state->revocation_queue;
  if (session) {
    queue->list.with([&](RevocationList& list) {
      // A new sign-out always gets a place: when the list is full, the oldest entry is evicted and
      // the loss recorded.
      if (list.pending.size() >= kMaxPendingRevocations) {
        list.pending.pop_front();
        list.dropped = true;
      }
      list.pending.push_back({std::move(session->access_token), std::move(session->refresh_token)});
    });
  }
  RevocationStatus status = RevocationStatus::unconfirmed;
  // The permit is only tried. If a pass is already running, this command does not wait and reports
  // unconfirmed; the guard is released when the if ends.
  if (std::optional<runtime::AsyncMutex::Guard> permit = queue->pass_permit.try_lock()) {
    status =
        co_await server_sign_out(queue, backend_of(*state), state->clock, kImmediateRevocation);
  }
  if (status != RevocationStatus::unconfirmed) co_return status;
  // exchange checks and sets the flag in one step, so only one background task is spawned until
  // that task clears it.
  if (!queue->retry_scheduled.exchange(true)) {
    runtime::spawn(state->executor, revoke_sessions_task(queue, backend_of(*state), state->clock));
  }
  co_return RevocationStatus::unconfirmed;
}

}  // namespace orvane::account
