/*
 * Keeps the installed hooks as an immutable shared pointer behind a mutex, so each call takes one
 * snapshot and keeps using it even if the hooks are replaced meanwhile.
 */
#include "desktop/account/delivery_hooks.h"

#include <mutex>

#include "desktop/shell/app_state.h"

namespace orvane::account {

namespace {

std::mutex hooks_mutex;
std::shared_ptr<const DeliveryHooks> installed = std::make_shared<const DeliveryHooks>();

std::shared_ptr<const DeliveryHooks> current_hooks() {
  std::lock_guard lock(hooks_mutex);
  return installed;
}

}  // namespace

void install_delivery_hooks(DeliveryHooks hooks) {
  auto replacement = std::make_shared<const DeliveryHooks>(std::move(hooks));
  std::lock_guard lock(hooks_mutex);
  installed = std::move(replacement);
}

asio::awaitable<void> stop_delivery_for_rejected_session(std::shared_ptr<shell::AppState> state) {
  auto hooks = current_hooks();
  // An empty hook is skipped, and the pause's result is discarded.
  if (hooks->pause_delivery) (void)hooks->pause_delivery(state);
  if (hooks->hide_on_main) co_await hooks->hide_on_main(state);
}

}  // namespace orvane::account
