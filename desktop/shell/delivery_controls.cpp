#include "desktop/shell/delivery_controls.h"

#include <exception>
#include <utility>

#include "desktop/native/bridge/main_thread_bridge.h"

namespace orvane::shell {

namespace {

nlohmann::json engine_payload(std::string_view message, nlohmann::json data) {
  return {{"data", std::move(data)}, {"message", message}};
}

}  // namespace

void emit_engine_event(AppState& state, std::string_view message, nlohmann::json data) {
  try {
    static_cast<void>(state.app->emit_to_main("engine", engine_payload(message, std::move(data))));
  } catch (const std::exception&) {
    // A text that cannot be serialised (invalid UTF-8 from outside) is not worth an error.
  }
}

void emit_lasting_engine_event(AppState& state, std::string_view message, nlohmann::json data) {
  state.app->emit_lasting_to_main("engine", engine_payload(message, std::move(data)));
}

void set_native_controls(const std::shared_ptr<AppState>& state, bool enabled) {
  bridge::set_controls_on_main(state, state->delivery_generation.read(), enabled);
}

std::expected<void, std::string> pause_delivery(const std::shared_ptr<AppState>& state) {
  state->delivery_generation.pause_step();
  // The second engine signal leaves a stored wake-up for an engine that the first one woke.
  state->engine_notifier.signal();
  state->recovery_notifier.signal();
  state->engine_notifier.signal();
  state->test_delivery_running.store(false);
  state->test_epoch.fetch_add(1);
  set_native_controls(state, false);

  state->saved.with([](Saved& saved) { saved.preferences.enabled = false; });
  if (auto written = persist_preferences(state->saved, state->saved_path); !written) {
    return written;
  }
  state->log.append("delivery paused");
  return {};
}

}  // namespace orvane::shell
