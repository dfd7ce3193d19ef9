// A completed placement kept in the menu-bar strip for as long as the backend grants it,
// renewed with "display_lease".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/delivery/engine_pass.h"
#include "desktop/delivery/request_task.h"

namespace orvane::delivery {

struct LeaseRequest {
  RequestTask<ActionReply> task;
  std::uint64_t sent_ms = 0;
};

struct MenuHold {
  // From the "completed" reply to the heartbeat sent at `completed_sent_ms`: its
  // "display_lease_seconds" (at most 120; 0 unless an unsigned integer).
  static MenuHold after_completion(std::string device_id, std::string mode,
                                   nlohmann::json placement, std::uint64_t generation,
                                   std::uint64_t completed_sent_ms, const nlohmann::json& reply);

  std::string device_id;
  std::string mode;
  nlohmann::json placement;
  std::uint64_t generation = 0;
  std::uint64_t lease_end_ms = 0;
  std::uint64_t renewal_due_ms = 0;
  std::optional<LeaseRequest> lease;
};

// Keeps, renews or ends the hold; false when it ended (the placement was hidden then).
asio::awaitable<bool> advance_menu_hold(MenuHold& hold, EnginePass& pass);

}  // namespace orvane::delivery
