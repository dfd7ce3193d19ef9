/*
 * Makes a new session current while keeping several parts of the shared state in step: the saved
 * preferences, the session cache, the delivery generation and last_shown. Delivery is paused and
 * the panel hidden before the tokens are checked. The session reaches the cache only inside the
 * cache lock, after the Keychain has accepted it. Delivery is re-enabled only when the delivery
 * generation read just after the pause is still current at the end.
 */
#include "desktop/account/apply_session.h"

#include <optional>
#include <utility>

#include "core/payment_links.h"
#include "core/policy_hold.h"
#include "desktop/account/session_refresh.h"
#include "desktop/account/session_store.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/delivery_controls_enable.h"
#include "platform/http/message.h"
#include "platform/json/parse.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/uuid.h"

// co_await stays out of conditions and initialisers of braced values here (g++ 12).
namespace orvane::account {
namespace {

using Applied = std::expected<void, std::string>;

constexpr std::string_view kUserPath = "/auth/v1/user";
constexpr std::string_view kInvalidAccount = "Invalid account.";

using runtime::fail;

// Both tokens must be non-empty and at most kMaxTokenBytes. This is checked before any request, so
// an oversized token is never sent.
bool token_in_bounds(const std::string& token) {
  return !token.empty() && token.size() <= kMaxTokenBytes;
}

http::Request user_request(const shell::AppState& state, const std::string& access_token) {
  return {
      .method = http::Method::get,
      .url = state.backend_base + std::string(kUserPath),
      .headers = {{"apikey", state.publishable_key}, {"Authorization", "Bearer " + access_token}},
      .body_cap = http::kAuthReplyCap};
}

// The account's id from the user endpoint's reply, or the failure text.
std::expected<std::string, std::string> account_id_of(const http::Result<http::Response>& reply) {
  if (!reply) return fail(shell::kGenericFailure);
  // 401 and 403 mean the backend rejected the token and are reported as an invalid session. Any
  // other status outside 200 to 299, such as 500 or 302, counts as the sign-in service being
  // unavailable.
  if (reply->status == 401 || reply->status == 403) return fail(kInvalidSessionText);
  if (reply->status < 200 || reply->status > 299) return fail(kSignInServiceUnavailable);
  auto body = json::parse(reply->body);
  if (!body) return fail(shell::kGenericFailure);
  // A body that is not an object, or an id that is missing or not a string, gives kInvalidAccount.
  // A string id that is not a UUID gives a generic failure.
  auto id = body->is_object() ? body->find("id") : body->end();
  if (id == body->end() || !id->is_string()) return fail(kInvalidAccount);
  std::string text = id->get<std::string>();
  if (!runtime::Uuid::parse(text)) return fail(shell::kGenericFailure);
  return text;
}

struct SavedChoice {
  bool enabled = false;
  std::optional<std::string> account_id;
};

// Another account starts afresh: its own device id, delivery off, no display behind it.
Applied adopt_account(shell::AppState& state, const std::string& account_id) {
  // The device id is generated before the comparison, even when the account has not changed, so a
  // generator failure fails the call in both cases.
  auto device = runtime::Uuid::random_v4();
  if (!device) return fail(shell::kGenericFailure);
  const bool switched = state.saved.with([&](shell::Saved& saved) {
    // For the same account nothing in saved is touched: the device id, the enabled preference and
    // the last-shown time all stay.
    if (saved.account_id == account_id) return false;
    saved.device_id = device->hyphenated();
    saved.account_id = account_id;
    saved.preferences.enabled = false;
    saved.last_ad_shown_at_ms = 0;
    return true;
  });
  if (switched) *state.last_shown.lock() = shell::LastShown{};
  return {};
}

}  // namespace

std::string invalid_session_error() { return std::string(kInvalidSessionText); }

asio::awaitable<Applied> apply_session(std::shared_ptr<shell::AppState> state, Session session) {
  core::clear_payment_links(*state->payment_link_store.lock());
  const SavedChoice before = state->saved.with([](const shell::Saved& saved) {
    return SavedChoice{saved.preferences.enabled, saved.account_id};
  });
  if (auto paused = shell::pause_delivery(state); !paused) co_return paused;
  core::clear_policy_hold(state->policy_review);
  // Read after the pause. If anything changes the generation before the end, delivery is left off
  // instead of being re-enabled.
  const std::uint64_t generation = state->delivery_generation.read();
  auto hidden = co_await bridge::hide_panel_on_main_thread(state);
  if (!hidden) co_return fail(shell::kGenericFailure);

  if (!token_in_bounds(session.access_token) || !token_in_bounds(session.refresh_token)) {
    co_return fail(kInvalidSessionText);
  }
  auto reply = co_await state->backend_client->fetch(user_request(*state, session.access_token));
  auto account_id = account_id_of(reply);
  if (!account_id) co_return fail(account_id.error());
  // Compared before adopt_account rewrites saved.account_id. A first sign-in with no saved id
  // compares unequal, so it counts as a different account.
  const bool same_account = before.account_id == *account_id;

  // project_url is always overwritten with this state's backend, whatever the incoming session
  // held.
  session.project_url = state->backend_base;
  {
    auto cache = co_await state->session_cache.lock();
    // If the Keychain save fails, the cache keeps the old session, pending_save and generation
    // unchanged.
    if (auto saved = save_session_to_keychain(session); !saved) co_return saved;
    cache->session = std::move(session);
    cache->pending_save = false;
    ++cache->generation;
  }
  // Cleared because the Keychain has just accepted a write.
  state->keychain_read_failed.store(false);

  if (auto adopted = adopt_account(*state, *account_id); !adopted) co_return adopted;
  if (auto written = shell::persist_preferences(state->saved, state->saved_path); !written) {
    co_return written;
  }
  state->log.append("session saved in Keychain");

  if (before.enabled && same_account && state->delivery_generation.read() == generation) {
    auto enabled = co_await shell::enable_delivery(state, generation);
    if (!enabled) co_return enabled;
    shell::emit_engine_event(*state, "Ads enabled.", nullptr);
  }
  co_return Applied{};
}

}  // namespace orvane::account
