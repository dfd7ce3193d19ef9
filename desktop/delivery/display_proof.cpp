/*
 * Keeps a begun placement on screen from one engine pass to the next. On each pass,
 * advance_display_proof handles a finished heartbeat reply, then checks the evidence, then sends
 * the next heartbeat when it is due. At most one heartbeat runs at a time: `in_flight` holds the
 * values sent, `heartbeat` holds the task, and `retry` holds values to resend unchanged after an
 * uncertain reply. A reply moves the schedule only when it matches `in_flight` and the proof is
 * not interrupted. Ending paths hide the placement and emit an engine event, and they back off the
 * server check unless the display completed.
 */
#include "desktop/delivery/display_proof.h"

#include <utility>

#include "desktop/delivery/delivery_requests.h"
#include "desktop/delivery/engine_time.h"
#include "desktop/delivery/reply_values.h"

namespace orvane::delivery {
namespace {

constexpr std::uint64_t kHeartbeatEveryMs = 5'000;
constexpr std::uint64_t kRetryAfterMs = 500;
// Counted from the sent time of the last acknowledged heartbeat. Acknowledged at 0, the proof is
// interrupted once now reaches 11000.
constexpr std::uint64_t kMaxUnacknowledgedMs = 10'999;

// Ends the proof without a backend answer. The placement is cancelled without waiting, hidden only
// when no test delivery is running, and the server check backs off.
asio::awaitable<ProofStep> interrupt(DisplayProof& proof, EnginePass& pass) {
  proof.heartbeat.reset();  // aborts a running heartbeat
  pass.cancel(proof.device_id, proof.placement);
  if (!pass.test_delivery()) co_await pass.hide();
  pass.state->log.append("display verification interrupted; fresh evidence required");
  pass.ports->emit_engine_event("Display interrupted. Checking for the next eligible ad.", nullptr);
  pass.back_off();
  co_return ProofEnded{};
}

// The reply to the heartbeat that was in flight; nothing when the display goes on.
asio::awaitable<std::optional<ProofStep>> handle_reply(DisplayProof& proof, EnginePass& pass,
                                                       HeartbeatValues values,
                                                       std::optional<ActionReply> reply) {
  // `matches` gates only the schedule updates. A completed or ended state is acted on even for a
  // stale or interrupted heartbeat.
  const bool matches = !proof.interrupted && proof.in_flight == values;
  // No reply, or a failed one, counts as uncertain. The same sequence, elapsed time and sent time
  // go out again 500 ms after this pass.
  if (!reply || !*reply) {
    if (matches) {
      proof.in_flight.reset();
      proof.retry = values;
      proof.next_due_ms = saturating_add(pass.now_ms, kRetryAfterMs);
    }
    pass.state->log.append("heartbeat response uncertain; retrying the same sequence");
    co_return std::nullopt;
  }
  const nlohmann::json& value = **reply;
  const std::string* state = string_field(value, "state");
  if (state && *state == "displaying") {
    if (matches) {
      // The acknowledgement uses the sent time, so reply delay counts against the limit. Sent at
      // 5000, the next heartbeat is due at 10000 with the sequence one higher.
      proof.last_acknowledged_ms = values.sent_ms;
      proof.next_sequence = saturating_add(values.sequence, 1);
      proof.next_due_ms = saturating_add(values.sent_ms, kHeartbeatEveryMs);
      proof.in_flight.reset();
    }
    co_return std::nullopt;
  }
  if (state && *state == "completed") {
    pass.state->log.append("display completed and recorded once");
    pass.ports->emit_engine_event("Display recorded.", value);
    pass.server_check.reset();
    // In menu mode the completed placement becomes a MenuHold. The proof's strings and placement
    // are moved out, so the proof must not be used afterwards.
    if (proof.mode == "menu") {
      co_return MenuHold::after_completion(std::move(proof.device_id), std::move(proof.mode),
                                           std::move(proof.placement), proof.generation,
                                           values.sent_ms, value);
    }
    co_await pass.hide();
    co_return ProofEnded{};
  }
  // Any other state, or no state at all, ends the display and backs off.
  co_await pass.hide();
  pass.ports->emit_engine_event("Display ended.", value);
  pass.back_off();
  co_return ProofEnded{};
}

void send_heartbeat(DisplayProof& proof, EnginePass& pass) {
  // A pending retry resends its stored values verbatim. Otherwise elapsed_ms counts from
  // display_start_ms: a start at 2000 and now at 7000 gives 5000.
  const HeartbeatValues values =
      proof.retry
          ? *proof.retry
          : HeartbeatValues{.sequence = proof.next_sequence,
                            .elapsed_ms = saturating_sub(pass.now_ms, proof.display_start_ms),
                            .sent_ms = pass.now_ms};
  proof.retry.reset();
  // Setting `in_flight` here stops later passes from sending another heartbeat until the reply is
  // handled.
  proof.in_flight = values;
  nlohmann::json body = placement_body(proof.device_id, proof.placement);
  // The eligibility sent is this pass's sample, the one evidence_holds just accepted.
  body["eligibility"] = eligibility_json(pass.flags.sample);
  body["sequence"] = values.sequence;
  body["elapsed_ms"] = values.elapsed_ms;
  proof.heartbeat = HeartbeatRequest{
      .task = send_delivery_action(pass.state, pass.ports, "heartbeat", std::move(body)),
      .values = values};
}

}  // namespace

DisplayProof::DisplayProof(std::string device, std::string display_mode, nlohmann::json shown,
                           std::uint64_t captured, std::uint64_t begin_sent_ms,
                           std::uint64_t now_ms)
    : device_id(std::move(device)),
      mode(std::move(display_mode)),
      placement(std::move(shown)),
      generation(captured),
      display_start_ms(now_ms),
      last_good_sample_ms(now_ms),
      last_acknowledged_ms(begin_sent_ms),
      next_due_ms(saturating_add(begin_sent_ms, kHeartbeatEveryMs)) {}

// Interruption is sticky: once set, every later call returns false. The acknowledgement deadline
// and an earlier stale mark are checked before the sample, so a full sample cannot revive the
// proof. Last good at 4000, a full sample at 7500 is a 3500 ms gap and marks the proof stale.
bool DisplayProof::evidence_holds(const EligibilitySample& sample, std::uint64_t now_ms) {
  if (interrupted) return false;
  if (saturating_sub(now_ms, last_acknowledged_ms) > kMaxUnacknowledgedMs || stale) {
    interrupted = true;
    return false;
  }
  // The `>=` test keeps the unsigned subtraction from running on a reading earlier than the last
  // good sample.
  if (sample.full() && now_ms >= last_good_sample_ms &&
      now_ms - last_good_sample_ms <= kMaxSampleGapMs) {
    last_good_sample_ms = now_ms;
    return true;
  }
  stale = true;
  interrupted = true;
  return false;
}

asio::awaitable<ProofStep> advance_display_proof(DisplayProof& proof, EnginePass& pass) {
  // A reply first: a display the backend has already recorded or ended is not interrupted.
  if (proof.heartbeat && proof.heartbeat->task.finished()) {
    // The values are copied and the task taken before the reset, which destroys the request
    // holding them.
    const HeartbeatValues values = proof.heartbeat->values;
    std::optional<ActionReply> reply = proof.heartbeat->task.take();
    proof.heartbeat.reset();
    auto ended = co_await handle_reply(proof, pass, values, std::move(reply));
    if (ended) co_return std::move(*ended);
  }
  const bool evidence = proof.evidence_holds(pass.flags.sample, pass.now_ms);
  // placement_must_go covers this pass's stop flags, a pause, a changed mode or generation, and a
  // running test delivery.
  if (!evidence || pass.placement_must_go(proof.mode, proof.generation)) {
    co_return co_await interrupt(proof, pass);
  }
  // While a heartbeat is in flight nothing is sent. A retry waits until next_due_ms, 500 ms after
  // the uncertain reply.
  if (!proof.interrupted && !proof.in_flight && pass.now_ms >= proof.next_due_ms) {
    send_heartbeat(proof, pass);
  }
  co_return ProofGoesOn{};
}

}  // namespace orvane::delivery
