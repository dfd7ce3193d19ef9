// The small tasks a pass starts or awaits: bringing the workspace forward, resuming from the
// status menu, and turning a click into the pending offer request.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::delivery {

// The placement id of test placements; a click on one asks for the demo offer.
inline constexpr std::string_view kTestPlacementId = "00000000-0000-0000-0000-000000000000";

// Shows window "main" in front and logs "<reason>: main window revealed" (or "could not be
// revealed"). Never fails.
asio::awaitable<void> reveal_main_window(shell::AppState& state, DeliveryPorts& ports,
                                         std::string_view reason);

// The status-menu resume: enables delivery under the account-operation lock; a failure brings
// the window forward and is emitted.
asio::awaitable<void> resume_native_delivery(std::shared_ptr<shell::AppState> state,
                                             std::shared_ptr<DeliveryPorts> ports);

// Replaces the pending offer request with {"placement", "demo"}, reveals the window and emits
// "Offer requested.".
asio::awaitable<void> request_offer(std::shared_ptr<shell::AppState> state,
                                    std::shared_ptr<DeliveryPorts> ports, std::string placement);

}  // namespace orvane::delivery
