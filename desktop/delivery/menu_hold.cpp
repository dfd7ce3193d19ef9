/*
 * Keeps a completed placement in the menu-bar strip under a lease from the backend.
 * after_completion sets the first lease end and renewal time, then each engine pass calls
 * advance_menu_hold. That call hides the strip once conditions no longer allow it, reads a
 * finished renewal's grant, and sends a new "display_lease" request when the renewal time arrives.
 * At most one renewal is in flight, held in `lease`, and resetting it aborts the request.
 */
#include "desktop/delivery/menu_hold.h"

#include <algorithm>
#include <utility>

#include "desktop/delivery/delivery_requests.h"
#include "desktop/delivery/engine_time.h"
#include "desktop/delivery/reply_values.h"

namespace orvane::delivery {
namespace {

constexpr std::uint64_t kMaxLeaseSeconds = 120;
constexpr std::uint64_t kLeaseErrorRetryMs = 5'000;
// Floor on the renewal delay: a 1-second lease gives 500 ms by the half rule, which is raised to
// 1000 ms here.
constexpr std::uint64_t kMinRenewalMs = 1'000;

std::uint64_t lease_seconds(const nlohmann::json& reply, std::string_view key) {
  return std::min(unsigned_field(reply, key).value_or(0), kMaxLeaseSeconds);
}

// The strip also needs its slot: a panel that hid itself or went takes the held strip down.
bool may_stay(const MenuHold& hold, const EnginePass& pass) {
  const EligibilitySample& sample = pass.flags.sample;
  return !pass.flags.hard_stop && !sample.dismissed && !sample.interrupted &&
         sample.menu_bar_available &&
         pass.preferences.enabled && pass.preferences.mode == hold.mode &&
         pass.generation_holds(hold.generation) && !pass.test_delivery() &&
         pass.now_ms < hold.lease_end_ms;
}

// Whether the hold stays after the reply to its renewal.
bool renewed(MenuHold& hold, const EnginePass& pass, std::uint64_t sent_ms,
             std::optional<ActionReply> reply) {
  // No reply, or an error reply, keeps the current lease end and only retries later; may_stay
  // still hides the strip once that end passes.
  if (!reply || !*reply) {
    hold.renewal_due_ms = saturating_add(pass.now_ms, kLeaseErrorRetryMs);
    return true;
  }
  const nlohmann::json& value = **reply;
  if (!true_field(value, "authorized")) return false;
  const std::uint64_t lease = lease_seconds(value, "lease_seconds");
  // Both times count from when the renewal was sent, not when its reply arrived. Example: sent at
  // 10000 ms with 60 granted gives an end at 70000 and the next renewal at 40000.
  hold.lease_end_ms = saturating_add(sent_ms, lease * 1'000);
  hold.renewal_due_ms = saturating_add(sent_ms, std::max(lease * 500, kMinRenewalMs));
  return lease != 0 && pass.now_ms < hold.lease_end_ms;
}

}  // namespace

MenuHold MenuHold::after_completion(std::string device_id, std::string mode,
                                    nlohmann::json placement, std::uint64_t generation,
                                    std::uint64_t completed_sent_ms, const nlohmann::json& reply) {
  // There is no renewal floor here: a lease of 0 puts the lease end at the heartbeat's send time,
  // so the first may_stay check fails and the strip is hidden.
  const std::uint64_t lease = lease_seconds(reply, "display_lease_seconds");
  return MenuHold{.device_id = std::move(device_id),
                  .mode = std::move(mode),
                  .placement = std::move(placement),
                  .generation = generation,
                  .lease_end_ms = saturating_add(completed_sent_ms, lease * 1'000),
                  .renewal_due_ms = saturating_add(completed_sent_ms, lease * 500),
                  .lease = std::nullopt};
}

asio::awaitable<bool> advance_menu_hold(MenuHold& hold, EnginePass& pass) {
  if (!may_stay(hold, pass)) {
    hold.lease.reset();  // aborts a running renewal
    if (!pass.test_delivery()) co_await pass.hide();
    co_return false;
  }
  if (hold.lease && hold.lease->task.finished()) {
    const std::uint64_t sent_ms = hold.lease->sent_ms;
    std::optional<ActionReply> reply = hold.lease->task.take();
    hold.lease.reset();
    if (!renewed(hold, pass, sent_ms, std::move(reply))) {
      co_await pass.hide();
      co_return false;
    }
  }
  // A renewal that is still running blocks a new one, even when it is overdue.
  if (!hold.lease && pass.now_ms >= hold.renewal_due_ms) {
    hold.lease =
        LeaseRequest{.task = send_delivery_action(pass.state, pass.ports, "display_lease",
                                                  placement_body(hold.device_id, hold.placement)),
                     .sent_ms = pass.now_ms};
  }
  co_return true;
}

}  // namespace orvane::delivery
