/*
 * Adapts the delivery engine's ports to the running application. ApplicationPorts holds the one
 * shared AppState and forwards each port to a piece of the application, passing that state along:
 * the main-thread bridge, the shell's delivery controls, the account backend call or creative
 * preparation. Bridge calls answer with optionals, and the class folds each one into the optional
 * sample or the boolean that the port promises. application_ports is the only way to build one,
 * and it hands the object out as a shared DeliveryPorts.
 */
#include "desktop/delivery/application_ports.h"

#include <utility>

#include "desktop/account/backend_action.h"
#include "desktop/delivery/creative_preparation.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/delivery_controls_enable.h"

namespace orvane::delivery {
namespace {

class ApplicationPorts final : public DeliveryPorts {
 public:
  explicit ApplicationPorts(std::shared_ptr<shell::AppState> state) : state_(std::move(state)) {}

  asio::awaitable<std::optional<NativeSample>> poll_native_state() override {
    auto polled = co_await bridge::poll_native_state_on_main(state_);
    // A bridge round trip that produced nothing gives no sample; the engine then reads it as
    // all-false.
    if (!polled) co_return std::nullopt;
    // The control action is widened to the sample's std::uint32_t field.
    co_return NativeSample{polled->status, std::move(polled->clicked_placement),
                           static_cast<std::uint32_t>(polled->action)};
  }

  asio::awaitable<bool> hide() override {
    // Only whether the round trip produced a value counts; the value itself is not looked at.
    co_return (co_await bridge::hide_on_main(state_)).has_value();
  }

  asio::awaitable<bool> arm() override {
    co_return (co_await bridge::arm_on_main(state_)).has_value();
  }

  asio::awaitable<bool> activate_app() override {
    auto activated = co_await bridge::activate_app_on_main(state_);
    // True only when the round trip answered and its answer was true; an empty reply and a false
    // reply both give false.
    co_return activated&&* activated;
  }

  std::expected<void, std::string> pause_delivery() override {
    return shell::pause_delivery(state_);
  }

  asio::awaitable<std::expected<void, std::string>> enable_delivery(
      std::uint64_t expected_generation) override {
    co_return co_await shell::enable_delivery(state_, expected_generation);
  }

  void emit_engine_event(std::string_view message, const nlohmann::json& data) override {
    shell::emit_engine_event(*state_, message, data);
  }

  asio::awaitable<ActionReply> call_backend_action(std::string action,
                                                   nlohmann::json payload) override {
    co_return co_await account::call_backend_action(state_, std::move(action), std::move(payload));
  }

  asio::awaitable<PreparedOrRefused> prepare_creative(std::string mode, bool sound,
                                                      nlohmann::json placement) override {
    // The blocking pool is taken from the same shared state, which is passed along with it.
    co_return co_await delivery::prepare_creative(std::move(mode), sound, std::move(placement),
                                                  state_, state_->blocking_pool);
  }

  asio::awaitable<bool> show_prepared_placement(bridge::PreparedCreative creative,
                                                std::uint64_t generation) override {
    auto shown =
        co_await bridge::show_prepared_placement_on_main(state_, std::move(creative), generation);
    // As with activation: an empty reply and a false reply both report the creative as not shown.
    co_return shown&&* shown;
  }

 private:
  // Const, so every port works on the same state for the whole life of the object.
  const std::shared_ptr<shell::AppState> state_;
};

}  // namespace

std::shared_ptr<DeliveryPorts> application_ports(std::shared_ptr<shell::AppState> state) {
  return std::make_shared<ApplicationPorts>(std::move(state));
}

}  // namespace orvane::delivery
