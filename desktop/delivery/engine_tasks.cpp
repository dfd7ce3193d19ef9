/*
 * Coroutines the engine starts for the status menu and clicks: revealing the main window with a
 * logged outcome, resuming delivery through the native layer, and recording a clicked placement as
 * the pending offer. None returns a result; outcomes go to the log and engine events.
 */
#include "desktop/delivery/engine_tasks.h"

#include <utility>

namespace orvane::delivery {

asio::awaitable<void> reveal_main_window(shell::AppState& state, DeliveryPorts& ports,
                                         std::string_view reason) {
  const bool revealed = co_await ports.activate_app();
  state.log.append(std::string(reason) + ": main window " +
                   (revealed ? "revealed" : "could not be revealed"));
}

asio::awaitable<void> resume_native_delivery(std::shared_ptr<shell::AppState> state,
                                             std::shared_ptr<DeliveryPorts> ports) {
  // The guard is held for the whole coroutine, including the reveal after a failure, so the enable
  // does not overlap another account operation.
  auto account = co_await state->account_lock.lock();
  // The generation is read after the lock is taken.
  auto enabled = co_await ports->enable_delivery(state->delivery_generation.read());
  if (enabled) {
    ports->emit_engine_event("Ads enabled.", nullptr);
    co_return;
  }
  co_await reveal_main_window(*state, *ports, "native resume needs attention");
  ports->emit_engine_event(enabled.error(), nullptr);
}

asio::awaitable<void> request_offer(std::shared_ptr<shell::AppState> state,
                                    std::shared_ptr<DeliveryPorts> ports, std::string placement) {
  // A click on the test placement id sets demo; any other id asks for a regular offer.
  const bool demo = placement == kTestPlacementId;
  nlohmann::json offer = {{"placement", std::move(placement)}, {"demo", demo}};
  // The slot is overwritten, so a newer click replaces an offer that has not been taken yet.
  state->pending_offer.with([&](std::optional<nlohmann::json>& slot) { slot = std::move(offer); });
  co_await reveal_main_window(*state, *ports, "offer requested");
  ports->emit_engine_event("Offer requested.", nullptr);
}

}  // namespace orvane::delivery
