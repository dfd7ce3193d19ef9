/*
 * Moves a reserved placement through the stages in PendingDisplay::stage: preparing the creative,
 * awaiting visibility once shown, and beginning with the backend. The engine calls
 * advance_pending_display once per pass. Each call returns PendingGoesOn to keep the display,
 * PendingGone once it is cancelled, or a DisplayProof when "begin" answers "displaying". Tasks are
 * polled through finished() and never awaited, and they are aborted when the display is abandoned.
 * A successful show replaces any menu-bar hold and records the display time.
 */
#include "desktop/delivery/pending_display.h"

#include <utility>

#include "desktop/delivery/delivery_requests.h"
#include "desktop/delivery/engine_time.h"
#include "desktop/delivery/last_display.h"
#include "desktop/delivery/reply_values.h"

namespace orvane::delivery {
namespace {

// After the show, a full sample must arrive within this time or the display is given up.
constexpr std::uint64_t kVisibleWithinMs = 3'000;
// The "begin" reply must come within this time of sending, counted in begin_evidence.
constexpr std::uint64_t kDisplayingWithinMs = 10'000;

// AwaitingVisibility holds no task, so only the other two stages need aborting.
void abort_task(PendingDisplay& pending) {
  if (auto* preparing = std::get_if<Preparing>(&pending.stage)) preparing->task.abort();
  if (auto* beginning = std::get_if<Beginning>(&pending.stage)) beginning->request.abort();
}

// Records and JSON are built outside the coroutines: g++ 12 draws a false
// mismatched-new-delete warning for those built inside them.
void send_begin(PendingDisplay& pending, EnginePass& pass) {
  nlohmann::json body = placement_body(pending.device_id, pending.placement);
  body["eligibility"] = eligibility_json(pass.flags.sample);
  pending.stage =
      Beginning{.request = send_delivery_action(pass.state, pass.ports, "begin", std::move(body)),
                .sent_ms = pass.now_ms,
                .last_good_sample_ms = pass.now_ms};
}

// Moves device, mode and placement out of `pending`, so it must not be read afterwards; the proof
// counts from the begin request's send time.
PendingStep proven(PendingDisplay& pending, const EnginePass& pass, std::uint64_t begin_sent_ms) {
  return DisplayProof(std::move(pending.device_id), std::move(pending.mode),
                      std::move(pending.placement), pending.generation, begin_sent_ms, pass.now_ms);
}

void await_visibility(PendingDisplay& pending, const EnginePass& pass) {
  pending.stage = AwaitingVisibility{saturating_add(pass.fresh_now_ms(), kVisibleWithinMs)};
}

// Conditions changed: cancelled and hidden (unless a test delivery took over), no back-off.
// While the creative is still being prepared nothing of it is on the screen, so a held strip
// is left to its hold, which hides it when it must go.
asio::awaitable<PendingStep> abandon(PendingDisplay& pending, EnginePass& pass,
                                     const std::optional<MenuHold>& hold) {
  abort_task(pending);
  pass.cancel(pending.device_id, pending.placement);
  if (!pass.test_delivery() && !hold) co_await pass.hide();
  co_return PendingGone{};
}

// Cancelled, hidden and backed off.
asio::awaitable<PendingStep> give_up(PendingDisplay& pending, EnginePass& pass) {
  pass.cancel(pending.device_id, pending.placement);
  co_await pass.hide();
  // Unlike abandon, this failure also backs the engine off.
  pass.back_off();
  co_return PendingGone{};
}

asio::awaitable<PendingStep> show(PendingDisplay& pending, EnginePass& pass,
                                  std::optional<MenuHold>& hold,
                                  bridge::PreparedCreative creative) {
  shell::AppState& state = *pass.state;
  state.engine_notifier.signal();
  // A real placement ends any test rotation.
  state.test_delivery_running.store(false, std::memory_order_release);
  state.test_epoch.fetch_add(1);
  const bool shown =
      co_await pass.ports->show_prepared_placement(std::move(creative), pending.generation);
  // A failed show leaves an existing hold in the strip and hides only when there is none.
  if (!shown) {
    pass.cancel(pending.device_id, pending.placement);
    if (!hold) co_await pass.hide();
    pass.back_off();
    co_return PendingGone{};
  }
  hold.reset();  // the new placement takes the strip's place; its renewal is aborted
  (void)mark_ad_shown(state);
  await_visibility(pending, pass);
  co_return PendingGoesOn{};
}

asio::awaitable<PendingStep> advance_preparing(PendingDisplay& pending, EnginePass& pass,
                                               std::optional<MenuHold>& hold) {
  auto& preparing = std::get<Preparing>(pending.stage);
  // The task signals the engine's notifier when it ends, so a later pass finds it finished.
  if (!preparing.task.finished()) co_return PendingGoesOn{};
  std::optional<PreparedOrRefused> prepared = preparing.task.take();
  // An empty optional is a task that ended without a value, for example one that failed or was
  // cancelled.
  if (!prepared || !*prepared) {
    // The refusal's text is dropped: nothing is hidden, logged or announced.
    pass.cancel(pending.device_id, pending.placement);
    pass.back_off();
    co_return PendingGone{};
  }
  co_return co_await show(pending, pass, hold, std::move(**prepared));
}

asio::awaitable<PendingStep> advance_awaiting(PendingDisplay& pending, EnginePass& pass) {
  const auto& awaiting = std::get<AwaitingVisibility>(pending.stage);
  // The first pass with a full sample sends "begin"; until then the display waits for the deadline
  // set in await_visibility.
  if (pass.flags.sample.full()) {
    send_begin(pending, pass);
    co_return PendingGoesOn{};
  }
  if (pass.now_ms >= awaiting.begin_by_ms) co_return co_await give_up(pending, pass);
  co_return PendingGoesOn{};
}

asio::awaitable<PendingStep> advance_beginning(PendingDisplay& pending, EnginePass& pass) {
  auto& beginning = std::get<Beginning>(pending.stage);
  // Checked before the reply is looked at, so a broken sample or a reply slower than 10 s gives up
  // even if the request later succeeds.
  if (begin_evidence(pass.flags.sample.full(), pass.now_ms, beginning) != BeginEvidence::holds) {
    beginning.request.abort();
    co_return co_await give_up(pending, pass);
  }
  if (!beginning.request.finished()) co_return PendingGoesOn{};
  std::optional<ActionReply> reply = beginning.request.take();
  // A missing reply, an error reply, or any state other than "displaying" gives up.
  const std::string* state = reply && *reply ? string_field(**reply, "state") : nullptr;
  if (!state || *state != "displaying") co_return co_await give_up(pending, pass);

  pass.state->log.append("native placement visible; independent heartbeats started");
  pass.ports->emit_engine_event("Sponsored placement is visible.", pending.placement);
  co_return proven(pending, pass, beginning.sent_ms);
}

}  // namespace

BeginEvidence begin_evidence(bool sample_full, std::uint64_t now_ms, Beginning& beginning) {
  // The sample must be full and no more than kMaxSampleGapMs after the last good one. A clock
  // reading earlier than that sample also breaks the evidence.
  if (!sample_full || now_ms < beginning.last_good_sample_ms ||
      now_ms - beginning.last_good_sample_ms > kMaxSampleGapMs) {
    return BeginEvidence::broken;
  }
  beginning.last_good_sample_ms = now_ms;
  // Example: begin sent at 20000 ms, now 30000 ms; 10000 ≥ 10000, so it is too late even with
  // unbroken samples.
  if (saturating_sub(now_ms, beginning.sent_ms) >= kDisplayingWithinMs) {
    return BeginEvidence::too_late;
  }
  return BeginEvidence::holds;
}

PendingDisplay prepare_reserved(std::string device_id, std::string mode, std::uint64_t generation,
                                nlohmann::json placement, bool sound, EnginePass& pass) {
  const asio::any_io_executor executor = pass.state->executor;
  auto task = RequestTask<PreparedOrRefused>::start(
      executor, pass.ports->prepare_creative(mode, sound, placement), engine_wake(pass.state));
  return PendingDisplay{.device_id = std::move(device_id),
                        .mode = std::move(mode),
                        .generation = generation,
                        .placement = std::move(placement),
                        .stage = Preparing{std::move(task)}};
}

asio::awaitable<PendingStep> advance_pending_display(PendingDisplay& pending, EnginePass& pass,
                                                     std::optional<MenuHold>& hold) {
  // Checked before any stage work, so a display whose mode or generation is outdated is abandoned
  // even when its task has finished.
  if (pass.placement_must_go(pending.mode, pending.generation)) {
    return abandon(pending, pass, hold);
  }
  // The indices follow the variant's order: Preparing, AwaitingVisibility, Beginning.
  switch (pending.stage.index()) {
    case 0:
      return advance_preparing(pending, pass, hold);
    case 1:
      return advance_awaiting(pending, pass);
    default:
      return advance_beginning(pending, pass);
  }
}

}  // namespace orvane::delivery
