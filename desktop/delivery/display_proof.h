// The proof that a begun placement stays on screen: fresh evidence on every pass and one
// heartbeat at a time, every 5 s from the last acknowledged one, until the backend answers
// that the display is complete and recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "desktop/delivery/delivery_ports.h"
#include "desktop/delivery/eligibility.h"
#include "desktop/delivery/engine_pass.h"
#include "desktop/delivery/menu_hold.h"
#include "desktop/delivery/request_task.h"

namespace orvane::delivery {

// A heartbeat as sent: a retry resends all three unchanged.
struct HeartbeatValues {
  std::uint64_t sequence = 0;
  std::uint64_t elapsed_ms = 0;
  std::uint64_t sent_ms = 0;
  bool operator==(const HeartbeatValues&) const = default;
};

struct HeartbeatRequest {
  RequestTask<ActionReply> task;
  HeartbeatValues values;
};

struct DisplayProof {
  // Made when "begin" answered "displaying" in the pass at `now_ms`.
  DisplayProof(std::string device_id, std::string mode, nlohmann::json placement,
               std::uint64_t generation, std::uint64_t begin_sent_ms, std::uint64_t now_ms);

  // Evidence rules, the first that matches deciding; false when the display must be
  // interrupted. Marks the proof stale or interrupted as the rules say.
  bool evidence_holds(const EligibilitySample& sample, std::uint64_t now_ms);

  std::string device_id;
  std::string mode;
  nlohmann::json placement;
  std::uint64_t generation = 0;
  std::uint64_t display_start_ms = 0;
  std::uint64_t last_good_sample_ms = 0;
  bool stale = false;
  bool interrupted = false;
  std::uint64_t last_acknowledged_ms = 0;  // sent time of the last acknowledged heartbeat
  std::uint64_t next_due_ms = 0;
  std::uint64_t next_sequence = 1;
  std::optional<HeartbeatValues> in_flight;
  std::optional<HeartbeatValues> retry;
  std::optional<HeartbeatRequest> heartbeat;
};

// What one pass made of the proof.
struct ProofGoesOn {};
struct ProofEnded {};
using ProofStep = std::variant<ProofGoesOn, ProofEnded, MenuHold>;  // a hold: completed in "menu"

// A finished heartbeat's reply, evidence and interruption, the next heartbeat.
asio::awaitable<ProofStep> advance_display_proof(DisplayProof& proof, EnginePass& pass);

}  // namespace orvane::delivery
