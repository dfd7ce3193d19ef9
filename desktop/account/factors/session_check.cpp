/*
 * Rechecks under the SessionCache lock that the command's session is still current: the generation
 * and the access token must both match, so a token renewed within a generation counts as a change.
 */
#include "desktop/account/factors/session_check.h"

#include "desktop/shell/app_state.h"

namespace orvane::account {

asio::awaitable<std::expected<void, std::string>> check_session_unchanged(
    shell::AppState& state, const SessionStamp& stamp) {
  auto cache = co_await state.session_cache.lock();
  if (!cache->session || cache->generation != stamp.generation ||
      cache->session->access_token != stamp.access_token) {
    co_return std::unexpected(std::string(kSessionChanged));
  }
  co_return std::expected<void, std::string>{};
}

}  // namespace orvane::account
