// What the engine, its tasks and the preferences command need of the world: the native layer,
// the delivery controls, the backend and creative preparation. The application implements it
// over the main-thread bridge, the controls, the backend action call and the blocking pool;
// tests use a fake.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/delivery/engine_core.h"
#include "desktop/native/bridge/prepared_creative.h"
#include "platform/runtime/asio.h"

namespace orvane::delivery {

// A backend action's reply value, or its error text ("policy_required", "invalid_session", ...).
using ActionReply = std::expected<nlohmann::json, std::string>;
// A creative ready for its show, or the text it was refused with.
using PreparedOrRefused = std::expected<bridge::PreparedCreative, std::string>;

class DeliveryPorts {
 public:
  virtual ~DeliveryPorts() = default;

  // One main-thread round trip reading status, click and control action together; nothing
  // when the closure could not be posted or never replied.
  virtual asio::awaitable<std::optional<NativeSample>> poll_native_state() = 0;
  // Main-thread ov_hide, ov_arm and activation of the application with window "main";
  // false when the closure could not be posted or never replied (activation: or the window
  // could not be shown and focused).
  virtual asio::awaitable<bool> hide() = 0;
  virtual asio::awaitable<bool> arm() = 0;
  virtual asio::awaitable<bool> activate_app() = 0;

  // The delivery controls: pause at once; enable only from `expected_generation`, after
  // registering the device.
  virtual std::expected<void, std::string> pause_delivery() = 0;
  virtual asio::awaitable<std::expected<void, std::string>> enable_delivery(
      std::uint64_t expected_generation) = 0;
  // The "engine" event to window "main"; failures are ignored.
  virtual void emit_engine_event(std::string_view message, const nlohmann::json& data) = 0;

  // The authorised backend action call {"action": action, "payload": payload}, with its own
  // time-outs and its one refresh. Cancellable: an abandoned call ends its request.
  virtual asio::awaitable<ActionReply> call_backend_action(std::string action,
                                                           nlohmann::json payload) = 0;
  // Creative preparation of a reserved placement for `mode` ("menu" or "card") and `sound`.
  // Cancellable; an abandoned preparation releases any image it holds.
  virtual asio::awaitable<PreparedOrRefused> prepare_creative(std::string mode, bool sound,
                                                              nlohmann::json placement) = 0;
  // Shows the creative on the main thread while `generation` is still the current, enabled
  // one (and the macOS gate allows offers); false when not shown, or when the closure could
  // not be posted or never replied. The image is released in every case.
  virtual asio::awaitable<bool> show_prepared_placement(bridge::PreparedCreative creative,
                                                        std::uint64_t generation) = 0;
};

}  // namespace orvane::delivery
