// The "reserve" request in flight, and what the engine does with its reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/preferences.h"
#include "desktop/delivery/delivery_ports.h"
#include "desktop/delivery/engine_pass.h"
#include "desktop/delivery/pending_display.h"
#include "desktop/delivery/request_task.h"

namespace orvane::delivery {

struct ReserveRequest {
  core::Preferences preferences;  // of the pass that sent it, its mode included
  std::string device_id;
  std::uint64_t generation = 0;  // read just before sending
  RequestTask<ActionReply> request;
};

// Sends {"device_id", "mode", "offer_flow_version": 1} from the pass's copies.
ReserveRequest send_reserve(EnginePass& pass, std::uint64_t generation);

// On the first pass after the request finished: waits, refusals and errors are handled here; a
// placement that may still be shown becomes a pending display, one that may not is cancelled.
std::optional<PendingDisplay> handle_reserve_reply(ReserveRequest request, EnginePass& pass);

}  // namespace orvane::delivery
