/*
 * Logs and emits a waiting reason only when `current.change_to` accepts it as a change, so repeats
 * of the same text stay silent.
 */
#include "desktop/delivery/waiting_reason.h"

#include <string>

namespace orvane::delivery {

void set_waiting_reason(shell::AppState& state, DeliveryPorts& ports, WaitingReason& current,
                        std::string_view text) {
  if (!current.change_to(text)) return;
  state.log.append("engine waiting: " + std::string(text));
  ports.emit_engine_event(text, nullptr);
}

}  // namespace orvane::delivery
