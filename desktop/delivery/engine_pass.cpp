/*
 * Carries out the checks and effects an engine pass shares over the application state and delivery
 * ports. The generation and test-delivery flag are read live, not taken from the pass's copies.
 */
#include "desktop/delivery/engine_pass.h"

#include <chrono>

#include "desktop/delivery/delivery_requests.h"
#include "desktop/delivery/waiting_reason.h"

namespace orvane::delivery {

std::uint64_t engine_ms_since(const runtime::Clock& clock, runtime::Instant start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
  // A reading before start gives a negative difference, which becomes 0 instead of wrapping to a
  // huge unsigned value.
  return elapsed.count() > 0 ? static_cast<std::uint64_t>(elapsed.count()) : 0;
}

std::uint64_t EnginePass::fresh_now_ms() const {
  return engine_ms_since(state->clock, engine_start);
}

bool EnginePass::test_delivery() const {
  return state->test_delivery_running.load(std::memory_order_acquire);
}

bool EnginePass::generation_holds(std::uint64_t captured) const {
  // Both halves are needed: a disabled generation fails even when unchanged, and an enabled one
  // fails once the live generation moves on.
  return shell::DeliveryGeneration::is_enabled(captured) &&
         state->delivery_generation.read() == captured;
}

bool EnginePass::placement_must_go(const std::string& mode, std::uint64_t generation) const {
  // Mixes the pass's copies, flags and preferences, with live reads of generation and test
  // delivery. A change made during the pass still takes the placement down.
  return flags.stop_display || !preferences.enabled || preferences.mode != mode ||
         !generation_holds(generation) || test_delivery();
}

void EnginePass::announce(std::string_view reason) {
  set_waiting_reason(*state, *ports, waiting_reason, reason);
}

asio::awaitable<void> EnginePass::hide() { (void)co_await ports->hide(); }

void EnginePass::cancel(const std::string& record_device_id, const nlohmann::json& placement) {
  send_placement_cancel(state, ports, record_device_id, placement);
}

}  // namespace orvane::delivery
