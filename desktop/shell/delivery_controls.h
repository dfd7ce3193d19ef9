// The delivery switch as every part of the application flips it off, the status-menu controls
// that follow it, and the one event the native side sends to the workspace. Enabling, which
// registers the device with the backend first, is in delivery_controls_enable.h.
#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "desktop/shell/app_state.h"

namespace orvane::shell {

// Sends "engine" {"data", "message"} to window "main". Any thread; a failure is ignored.
void emit_engine_event(AppState& state, std::string_view message, nlohmann::json data);
// The same for a message that holds for the whole run: each page of window "main" hears it
// as soon as it listens, also one that loads later or again. Main thread.
void emit_lasting_engine_event(AppState& state, std::string_view message, nlohmann::json data);

// Posts, without waiting, the controls change under the current generation: it is skipped on
// the main thread if the generation has moved on by then.
void set_native_controls(const std::shared_ptr<AppState>& state, bool enabled);

// Pauses at once (generation, wake-ups, test rotation, controls), then saves delivery as
// disabled and logs it. Takes no asynchronous lock and never waits, so it may run inside any
// other operation. An error text means only the save failed.
std::expected<void, std::string> pause_delivery(const std::shared_ptr<AppState>& state);

}  // namespace orvane::shell
