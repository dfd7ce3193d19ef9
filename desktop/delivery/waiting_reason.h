#pragma once

#include <string_view>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/delivery/engine_core.h"
#include "desktop/shell/app_state.h"

namespace orvane::delivery {

// Announces why the engine waits: logged and emitted once per change of the reason.
void set_waiting_reason(shell::AppState& state, DeliveryPorts& ports, WaitingReason& current,
                        std::string_view text);

}  // namespace orvane::delivery
