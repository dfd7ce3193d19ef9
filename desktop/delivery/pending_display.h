// A reserved placement on its way to the screen: its creative prepared, shown, seen visible
// and begun with the backend, until "begin" answers "displaying".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/delivery/display_proof.h"
#include "desktop/delivery/engine_pass.h"
#include "desktop/delivery/menu_hold.h"
#include "desktop/delivery/request_task.h"

namespace orvane::delivery {

struct Preparing {
  RequestTask<PreparedOrRefused> task;
};
struct AwaitingVisibility {
  std::uint64_t begin_by_ms = 0;
};
struct Beginning {
  RequestTask<ActionReply> request;
  std::uint64_t sent_ms = 0;
  std::uint64_t last_good_sample_ms = 0;
};

struct PendingDisplay {
  std::string device_id;
  std::string mode;
  std::uint64_t generation = 0;
  nlohmann::json placement;
  std::variant<Preparing, AwaitingVisibility, Beginning> stage;
};

// Why a beginning placement is still kept between passes; the first failing check gives up.
enum class BeginEvidence { holds, broken, too_late };
BeginEvidence begin_evidence(bool sample_full, std::uint64_t now_ms, Beginning& beginning);

// What one pass made of the pending display.
struct PendingGoesOn {};
struct PendingGone {};
using PendingStep = std::variant<PendingGoesOn, PendingGone, DisplayProof>;

// Starts the creative's preparation for a placement just reserved.
PendingDisplay prepare_reserved(std::string device_id, std::string mode, std::uint64_t generation,
                                nlohmann::json placement, bool sound, EnginePass& pass);

// `hold` is replaced (not hidden) when the placement is shown.
asio::awaitable<PendingStep> advance_pending_display(PendingDisplay& pending, EnginePass& pass,
                                                     std::optional<MenuHold>& hold);

}  // namespace orvane::delivery
