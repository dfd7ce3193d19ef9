// What ending a rejected session's use needs from the delivery side: pausing delivery and
// taking the placement off the screen. Both live in other modules; set-up installs them here
// once (the shell's pause_delivery and the main-thread bridge's hide_on_main), tests install
// doubles. Until something is installed both do nothing.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

struct DeliveryHooks {
  // Nothing, or why the saved choice could not be written; callers here ignore the failure.
  std::function<std::expected<void, std::string>(const std::shared_ptr<shell::AppState>&)>
      pause_delivery;
  // Completes once the main thread has hidden the placement, or could not be reached.
  std::function<asio::awaitable<void>(std::shared_ptr<shell::AppState>)> hide_on_main;
};

// Before any task runs (set-up); a later call replaces the hooks for calls that start after it.
void install_delivery_hooks(DeliveryHooks hooks);

// Pauses delivery, then hides the placement and waits for the main thread; failures of either
// are ignored. The caller may hold the SessionCache lock: the pause never waits.
asio::awaitable<void> stop_delivery_for_rejected_session(std::shared_ptr<shell::AppState> state);

}  // namespace orvane::account
