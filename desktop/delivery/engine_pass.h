// What the placement records see of one engine pass: its copies, its time and flags, the
// engine's back-off and waiting reason, and the few effects they share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/preferences.h"
#include "desktop/delivery/delivery_ports.h"
#include "desktop/delivery/engine_core.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"

namespace orvane::delivery {

struct EnginePass {
  std::shared_ptr<shell::AppState> state;
  std::shared_ptr<DeliveryPorts> ports;
  runtime::Instant engine_start;
  const core::Preferences& preferences;  // `enabled` false when the pass obeyed a pause
  const std::string& device_id;
  std::uint64_t now_ms = 0;
  const PassFlags& flags;
  ServerCheck& server_check;
  WaitingReason& waiting_reason;

  // A fresh reading of engine time, for deadlines set after a wait inside the pass.
  std::uint64_t fresh_now_ms() const;
  bool test_delivery() const;
  // The live generation still is `captured`, and delivery is enabled under it.
  bool generation_holds(std::uint64_t captured) const;
  // A placement of `mode` captured under `generation` must not be shown or kept.
  bool placement_must_go(const std::string& mode, std::uint64_t generation) const;

  void back_off() { server_check.back_off(now_ms); }
  void announce(std::string_view reason);
  // Hiding never fails the pass: a lost reply is ignored.
  asio::awaitable<void> hide();
  void cancel(const std::string& record_device_id, const nlohmann::json& placement);
};

// Milliseconds on `clock` since `start`, 0 before it.
std::uint64_t engine_ms_since(const runtime::Clock& clock, runtime::Instant start);

}  // namespace orvane::delivery
