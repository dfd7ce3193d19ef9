// The delivery engine: the one long-running task that samples the native layer every 500 ms
// (or when woken), obeys the status menu and decides whether a placement may be requested.
#pragma once

#include <functional>
#include <memory>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::delivery {

// Started once by set-up on the workers, never awaited; ends only when the person chooses
// "Quit", after asking the application to exit with status 0. When the application no longer
// takes that request, the process exits at once with status 0. `after_first_pass`, when given,
// runs once the first pass is done (the native layer answered its sample).
asio::awaitable<void> delivery_engine(std::shared_ptr<shell::AppState> state,
                                      std::shared_ptr<DeliveryPorts> ports,
                                      std::function<void()> after_first_pass = {});

}  // namespace orvane::delivery
