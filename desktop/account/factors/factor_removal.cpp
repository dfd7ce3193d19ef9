// mfa_unenroll: removing a factor, guarded by the backend's security status for a verified one.
#include <optional>

#include "core/payment_links.h"
#include "desktop/account/epoch_seconds.h"
#include "desktop/account/factors/auth_request.h"
#include "desktop/account/factors/factor_commands.h"
#include "desktop/account/factors/factor_list.h"
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/factors/security_status.h"
#include "desktop/account/factors/session_check.h"
#include "desktop/account/session_refresh.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using Checked = std::expected<void, std::string>;

using runtime::fail;

// The listed factor's status, or nothing when it is not listed.
std::optional<std::string> listed_status(const FactorList& list, std::string_view id) {
  for (const auto& record : list.factors) {
    if (record["id"] == id) return record["status"].get<std::string>();
  }
  return std::nullopt;
}

AuthRequest security_status_request(std::string access_token) {
  return {
      .method = http::Method::post,
      .path = "/functions/v1/api",
      .access_token = std::move(access_token),
      .body = nlohmann::json{{"action", "security_status"}, {"payload", nlohmann::json::object()}}};
}

AuthRequest removal_request(const std::string& id, std::string access_token) {
  return {.method = http::Method::delete_,
          .path = "/auth/v1/factors/" + id,
          .access_token = std::move(access_token)};
}

nlohmann::json removed_reply() { return {{"removed", true}}; }

// The security status read, straight through send_auth_request: no renewal and resend of the
// action call, and the same time-out and cap as the other factor requests.
asio::awaitable<Checked> require_fresh_verification(shell::AppState& state,
                                                    const SessionStamp& stamp) {
  auto request = security_status_request(stamp.access_token);
  auto reply = co_await send_auth_request(state, std::move(request));
  if (!reply) co_return fail(reply.error());
  auto unchanged = co_await check_session_unchanged(state, stamp);
  if (!unchanged) co_return unchanged;
  if (reply->status == 401 || reply->status == 403) co_return fail(kSessionChanged);
  if (reply->status < 200 || reply->status > 299) co_return fail(action_error_text(reply->body));
  if (!validate_security_status(reply->body, now_epoch_seconds(state.clock))) {
    co_return fail(kFreshVerificationRequiredCode);
  }
  co_return Checked{};
}

// After the removal, while the session is still the command's: the payment links prepared
// under the old assurance go, and the cached token (a refresh may have renewed it) is the one
// to exchange.
asio::awaitable<std::optional<SessionStamp>> forget_links_of(shell::AppState& state,
                                                             std::uint64_t generation) {
  auto cache = co_await state.session_cache.lock();
  if (!cache->session || cache->generation != generation) co_return std::nullopt;
  core::clear_payment_links(*state.payment_link_store.lock());
  co_return SessionStamp{cache->session->access_token, generation};
}

asio::awaitable<Checked> settle_after_removal(std::shared_ptr<shell::AppState> state,
                                              std::uint64_t generation, bool verified) {
  auto current = co_await forget_links_of(*state, generation);
  if (!current || !verified) co_return Checked{};
  // The tokens still carry the removed factor's assurance: exchange them now.
  auto renewed = co_await refresh_session(state, std::move(current));
  if (!renewed) co_return fail(renewed.error());
  co_return Checked{};
}

}  // namespace

asio::awaitable<CommandResult> mfa_unenroll(std::shared_ptr<shell::AppState> state,
                                            std::string factor_id) {
  auto start = co_await start_factor_command(state, factor_id);
  if (!start) co_return fail(start.error());
  const std::string& id = start->id;
  const SessionStamp& stamp = start->stamp;
  const FactorList& list = start->list;
  auto status = listed_status(list, id);
  if (!status) co_return fail(kFactorNotFoundCode);
  // An unverified factor is an unfinished enrolment: removing it needs no fresh verification.
  const bool verified = *status == "verified";
  if (verified) {
    auto fresh = co_await require_fresh_verification(*state, stamp);
    if (!fresh) co_return fail(fresh.error());
  }
  auto unchanged = co_await check_session_unchanged(*state, stamp);
  if (!unchanged) co_return fail(unchanged.error());

  auto removal = removal_request(id, stamp.access_token);
  auto removed = co_await send_auth_request_for_success(*state, std::move(removal));
  if (!removed) co_return fail(removed.error());

  auto settled = co_await settle_after_removal(state, stamp.generation, verified);
  if (!settled) co_return fail(settled.error());
  co_return removed_reply();
}

}  // namespace orvane::account
