/*
 * Sends the engine's backend requests. send_delivery_action starts a RequestTask that calls the
 * backend through the ports and hands it the engine's notifier as its wake. Heartbeat and
 * display_lease calls are held to a 4.5 s deadline and report kDeliveryTimedOut when it passes.
 * Placement cancels are spawned detached, and their reply is dropped. placement_body builds the
 * body these requests share from the device id and the placement's id.
 */
#include "desktop/delivery/delivery_requests.h"

#include <chrono>
#include <utility>

#include "platform/runtime/spawn.h"

namespace orvane::delivery {
namespace {

using namespace std::chrono_literals;

// 4 s plus 500,000,000 ns, which is 4.5 s.
constexpr runtime::Duration kProofDeadline = 4s + 500'000'000ns;

bool bounded(const std::string& action) {
  return action == "heartbeat" || action == "display_lease";
}

asio::awaitable<ActionReply> post_delivery_action(std::shared_ptr<shell::AppState> state,
                                                  std::shared_ptr<DeliveryPorts> ports,
                                                  std::string action, nlohmann::json body) {
  // Other actions run with only the time-outs of the backend call itself.
  if (!bounded(action)) {
    co_return co_await ports->call_backend_action(std::move(action), std::move(body));
  }
  auto call = ports->call_backend_action(std::move(action), std::move(body));
  auto reply = co_await runtime::with_timeout(state->clock, kProofDeadline, std::move(call));
  // An empty result from with_timeout means the deadline came before the reply.
  if (!reply) co_return std::unexpected(std::string(kDeliveryTimedOut));
  co_return std::move(*reply);
}

asio::awaitable<void> post_cancel(std::shared_ptr<DeliveryPorts> ports, nlohmann::json body) {
  (void)co_await ports->call_backend_action("cancel", std::move(body));
}

}  // namespace

nlohmann::json placement_body(const std::string& device_id, const nlohmann::json& placement) {
  // A placement that is not an object, or has no id, sends a null placement_id; an id that is
  // present is sent as it is, of any JSON type.
  nlohmann::json id = nullptr;
  if (placement.is_object()) {
    if (const auto found = placement.find("id"); found != placement.end()) id = *found;
  }
  return {{"device_id", device_id}, {"placement_id", std::move(id)}};
}

std::shared_ptr<runtime::Notifier> engine_wake(const std::shared_ptr<shell::AppState>& state) {
  // Aliasing constructor: it shares ownership of state while pointing at its notifier, so the
  // notifier lives as long as this pointer does.
  return {state, &state->engine_notifier};
}

RequestTask<ActionReply> send_delivery_action(std::shared_ptr<shell::AppState> state,
                                              std::shared_ptr<DeliveryPorts> ports,
                                              std::string action, nlohmann::json body) {
  // The executor and wake are taken before state is moved into the call below, whose arguments may
  // be evaluated in any order.
  const asio::any_io_executor executor = state->executor;
  auto wake = engine_wake(state);
  return RequestTask<ActionReply>::start(
      executor,
      post_delivery_action(std::move(state), std::move(ports), std::move(action), std::move(body)),
      std::move(wake));
}

void send_placement_cancel(std::shared_ptr<shell::AppState> state,
                           std::shared_ptr<DeliveryPorts> ports, const std::string& device_id,
                           const nlohmann::json& placement) {
  // Detached: the caller does not wait, and the body is built before the task starts.
  runtime::spawn(state->executor,
                 post_cancel(std::move(ports), placement_body(device_id, placement)));
}

}  // namespace orvane::delivery
