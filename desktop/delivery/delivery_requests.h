// The engine's backend requests: the body every placement action shares, the request task
// with its deadline, and the "cancel" that nobody waits for.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/delivery/request_task.h"
#include "desktop/shell/app_state.h"

namespace orvane::delivery {

inline constexpr std::string_view kDeliveryTimedOut = "Delivery service timed out.";

// {"device_id", "placement_id"}: the placement's "id" as received, null when it has none.
nlohmann::json placement_body(const std::string& device_id, const nlohmann::json& placement);

// The engine notifier, holding its state, for a task to signal once it has ended.
std::shared_ptr<runtime::Notifier> engine_wake(const std::shared_ptr<shell::AppState>& state);

// Sends the action as a task of its own. "heartbeat" and "display_lease" are bounded by 4.5 s
// on the state's clock ("Delivery service timed out."); the others rely on the call's own
// time-outs. Whatever the outcome, the engine notifier is signalled once the task has finished.
RequestTask<ActionReply> send_delivery_action(std::shared_ptr<shell::AppState> state,
                                              std::shared_ptr<DeliveryPorts> ports,
                                              std::string action, nlohmann::json body);

// Sends "cancel" for the placement and forgets it: no result is read, nothing is signalled.
void send_placement_cancel(std::shared_ptr<shell::AppState> state,
                           std::shared_ptr<DeliveryPorts> ports, const std::string& device_id,
                           const nlohmann::json& placement);

}  // namespace orvane::delivery
