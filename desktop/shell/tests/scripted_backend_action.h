// A test-only backend action call: records each call and keeps it waiting until the test
// answers, so a test can act while a request is in flight.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/one_shot.h"

namespace orvane::shell::testing {

using ActionReply = std::expected<nlohmann::json, std::string>;

struct ScriptedBackend {
  struct Call {
    std::string action;
    nlohmann::json payload;
  };
  std::vector<Call> calls;
  // The reply channel of the call in flight; a call left unanswered gets "Service unavailable.".
  std::optional<runtime::OneShotSender<ActionReply>> in_flight;

  void answer(ActionReply reply) {
    if (in_flight) std::move(*std::exchange(in_flight, std::nullopt)).send(std::move(reply));
  }
};

ScriptedBackend& scripted_backend();

}  // namespace orvane::shell::testing
