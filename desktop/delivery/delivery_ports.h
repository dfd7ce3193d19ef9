// What the engine, its tasks and the preferences command need of the native layer and the
// delivery controls. The application implements it over the main-thread bridge and the
// controls; tests use a fake.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/delivery/engine_core.h"
#include "platform/runtime/asio.h"

namespace orvane::delivery {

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
};

}  // namespace orvane::delivery
