#include "desktop/account/sign_out.h"

#include <optional>
#include <utility>

#include "core/payment_links.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/native/ov.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/delivery_controls.h"

// co_await stays out of conditions and initialisers of braced values here (g++ 12).
namespace orvane::account {
namespace {

// Ends a running Google sign-in as cancelled.
void cancel_pending_google(shell::AppState& state) {
  auto running =
      state.pending_google.with([](auto& slot) { return std::exchange(slot, std::nullopt); });
  if (running) std::move(running->cancel).send(true);
}

// Takes the session out of memory; the new generation tells late replies it is gone. The
// failed start-up read is forgotten under the same lock: a refresh waiting for it would
// otherwise retry that read and bring back the item, which is deleted only after the lock.
asio::awaitable<std::optional<Session>> take_session(shell::AppState& state) {
  auto cache = co_await state.session_cache.lock();
  cache->pending_save = false;
  ++cache->generation;
  state.keychain_read_failed.store(false);
  co_return std::exchange(cache->session, std::nullopt);
}

}  // namespace

asio::awaitable<std::expected<RevocationStatus, std::string>> sign_out_flow(
    std::shared_ptr<shell::AppState> state) {
  // A failed pause only means the saved choice could not be written; signing out goes on.
  (void)shell::pause_delivery(state);
  runtime::AsyncMutex::Guard account = co_await state->account_lock.lock();
  state->pending_offer.lock()->reset();
  cancel_pending_google(*state);
  // Again: an enable may have run while this waited for the account lock.
  (void)shell::pause_delivery(state);
  // Closed (the main thread unreachable) changes nothing: the session goes all the same.
  (void)co_await bridge::hide_panel_on_main_thread(state);
  std::optional<Session> session = co_await take_session(*state);
  core::clear_payment_links(*state->payment_link_store.lock());
  const bool keychain_cleared = ov_keychain_delete();
  account.unlock();

  // A new sign-in may go ahead while the server is asked.
  const RevocationStatus status = co_await revoke_pending_sessions(state, std::move(session));
  if (!keychain_cleared) co_return std::unexpected(std::string(kKeychainNotCleared));
  co_return status;
}

}  // namespace orvane::account
