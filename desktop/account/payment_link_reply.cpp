/*
 * Stores the "url" of a backend reply as a one-time payment link, but only while the caller's
 * stamp still names the current signed-in session.
 */
#include "desktop/account/payment_link_reply.h"

#include "core/payment_links.h"
#include "desktop/account/backend_action.h"
#include "desktop/shell/app_state.h"

namespace orvane::account {

asio::awaitable<std::expected<void, std::string>> prepare_reply_payment_link(
    std::shared_ptr<shell::AppState> state, std::string action, const nlohmann::json& reply,
    SessionStamp token) {
  auto cache = co_await state->session_cache.lock();
  // A sign-in or sign-out since the request moved the generation, so the link would belong to a
  // session that is gone.
  if (!cache->session || cache->generation != token.generation) {
    co_return std::unexpected(std::string(kSessionChanged));
  }
  auto url = reply.find("url");  // end() for a reply that is not an object
  if (url == reply.end() || !url->is_string()) {
    co_return std::unexpected(std::string(kInvalidPaymentLink));
  }
  // The cache guard is still held here, so the generation cannot move between the check above and
  // the store.
  auto store = state->payment_link_store.lock();
  co_return core::prepare_payment_link(*store, action, url->get_ref<const std::string&>(),
                                       token.generation, state->elapsed_ms());
}

}  // namespace orvane::account
