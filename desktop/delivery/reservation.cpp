/*
 * Sends "reserve" and turns its reply into the engine's next step. send_reserve keeps the
 * preferences, device and generation beside the request, so the reply is judged against what it
 * was sent under. A policy refusal, an error or no placement yields nothing. A reserved placement
 * starts a PendingDisplay unless its mode or generation has moved on, in which case it is
 * cancelled.
 */
#include "desktop/delivery/reservation.h"

#include <utility>

#include "desktop/delivery/delivery_requests.h"
#include "desktop/delivery/engine_time.h"
#include "desktop/delivery/reserve_reply.h"

namespace orvane::delivery {
namespace {

// After a policy refusal, the server check waits this long whether or not the refusal is still
// current.
constexpr std::uint64_t kPolicyWaitMs = 60'000;

void policy_refused(const ReserveRequest& request, EnginePass& pass) {
  // The generation is tested under the policy flag's lock, so only a refusal for the current
  // generation sets the flag.
  const bool current = pass.state->policy_review.with([&](bool& flag) {
    const bool holds = pass.generation_holds(request.generation);
    if (holds) flag = true;
    return holds;
  });
  pass.server_check.restart_at(saturating_add(pass.now_ms, kPolicyWaitMs));
  if (current) {
    pass.announce("waiting for policy review");
  } else {
    pass.state->log.append("stale policy refusal discarded");
  }
}

}  // namespace

ReserveRequest send_reserve(EnginePass& pass, std::uint64_t generation) {
  nlohmann::json body = {
      {"device_id", pass.device_id}, {"mode", pass.preferences.mode}, {"offer_flow_version", 1}};
  return ReserveRequest{
      .preferences = pass.preferences,
      .device_id = pass.device_id,
      .generation = generation,
      .request = send_delivery_action(pass.state, pass.ports, "reserve", std::move(body))};
}

std::optional<PendingDisplay> handle_reserve_reply(ReserveRequest request, EnginePass& pass) {
  ReserveReply reply = read_reserve_reply(request.request.take());
  if (std::holds_alternative<PolicyRefusal>(reply)) {
    policy_refused(request, pass);
    return std::nullopt;
  }
  if (auto* error = std::get_if<ReserveError>(&reply)) {
    pass.back_off();
    pass.ports->emit_engine_event(error->text, nullptr);
    return std::nullopt;
  }
  if (auto* none = std::get_if<NoPlacement>(&reply)) {
    // The wait comes from the reply's retry time, and the reason is announced to the user.
    pass.server_check.restart_at(saturating_add(pass.now_ms, none->retry_ms));
    pass.announce(none->reason);
    return std::nullopt;
  }
  nlohmann::json placement = std::move(std::get<Reserved>(reply).placement);
  if (pass.placement_must_go(request.preferences.mode, request.generation)) {
    pass.cancel(request.device_id, placement);
    return std::nullopt;
  }
  return prepare_reserved(std::move(request.device_id), request.preferences.mode,
                          request.generation, std::move(placement), request.preferences.sound,
                          pass);
}

}  // namespace orvane::delivery
