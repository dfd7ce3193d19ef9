#include "desktop/shell/delivery_controls_enable.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "desktop/account/backend_action.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/shell/delivery_controls.h"

namespace orvane::shell {
namespace {

nlohmann::json register_device_body(std::string device_id) {
  return {{"id", std::move(device_id)}, {"label", "My Mac"}, {"platform", "macos"}};
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> enable_delivery(
    std::shared_ptr<AppState> state, std::uint64_t expected_generation) {
  RegisterDevice through_backend = [state](nlohmann::json body) {
    return account::call_backend_action(state, "register_device", std::move(body));
  };
  co_return co_await enable_delivery(state, expected_generation, std::move(through_backend));
}

asio::awaitable<std::expected<void, std::string>> enable_delivery(
    std::shared_ptr<AppState> state, std::uint64_t expected_generation,
    RegisterDevice register_device) {
  if (state->delivery_generation.read() != expected_generation) {
    co_return std::unexpected(std::string(kSettingsChanged));
  }
  std::string device_id = state->saved.with([](const Saved& saved) { return saved.device_id; });
  // Under the generation just checked: a pause since then leaves the menu as the pause set it.
  bridge::set_controls_on_main(state, expected_generation, true);

  nlohmann::json body = register_device_body(std::move(device_id));
  auto registered = co_await register_device(std::move(body));
  if (!registered) {
    if (state->delivery_generation.read() == expected_generation) {
      // The menu goes back to what is saved (normally disabled).
      bool saved_enabled =
          state->saved.with([](const Saved& saved) { return saved.preferences.enabled; });
      bridge::set_controls_on_main(state, expected_generation, saved_enabled);
    }
    co_return std::unexpected(std::move(registered.error()));
  }

  // A pause while the request was in flight wins.
  if (!state->delivery_generation.conditional_enable(expected_generation)) {
    co_return std::unexpected(std::string(kSettingsChanged));
  }
  // So does one from here on: it clears the switch before it takes the lock to save
  // "disabled", so "enabled" is saved only while the switch is still on. An interruption
  // (lock, sleep) moves the generation too but leaves delivery on, so it is no reason to stop.
  const bool saved_enabled = state->saved.with([&](Saved& saved) {
    if (!DeliveryGeneration::is_enabled(state->delivery_generation.read())) return false;
    saved.preferences.enabled = true;
    return true;
  });
  if (!saved_enabled) co_return std::unexpected(std::string(kSettingsChanged));
  if (auto written = persist_preferences(state->saved, state->saved_path); !written) {
    static_cast<void>(pause_delivery(state));
    co_return std::unexpected(std::move(written.error()));
  }
  // A pause since the switch turned on (even one whose save waited for this write) has set the
  // controls already and has the last word: "enabled" goes only under a generation that says so.
  const std::uint64_t generation = state->delivery_generation.read();
  if (!DeliveryGeneration::is_enabled(generation)) {
    co_return std::unexpected(std::string(kSettingsChanged));
  }
  bridge::set_controls_on_main(state, generation, true);
  state->engine_notifier.signal();
  co_return std::expected<void, std::string>{};
}

}  // namespace orvane::shell
