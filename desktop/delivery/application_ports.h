// The engine's ports in the running application: the main-thread bridge and the delivery
// controls over the one shared state.
#pragma once

#include <memory>

#include "desktop/delivery/delivery_ports.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::delivery {

std::shared_ptr<DeliveryPorts> application_ports(std::shared_ptr<shell::AppState> state);

}  // namespace orvane::delivery
