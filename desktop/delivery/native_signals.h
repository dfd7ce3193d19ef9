// The callback the native layer raises on every change. It only moves the delivery
// generation and wakes the waiting tasks; the engine's next poll reads what was chosen.
#pragma once

#include <cstdint>

#include "desktop/shell/app_state.h"

namespace orvane::delivery {

// Registered with ov_set_signal. Reaches the state through the weak slot filled at set-up and
// does nothing before that or once the state is gone. Lock-free: atomics and notifiers only.
void native_signal_callback(std::uint32_t code);

// The callback's work on a state: pause and quit end the generation at once, an interruption
// moves an enabled one on; then the engine and the recovery task are woken, in that order.
void apply_native_signal(shell::AppState& state, std::uint32_t code);

}  // namespace orvane::delivery
