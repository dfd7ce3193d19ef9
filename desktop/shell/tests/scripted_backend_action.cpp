/*
 * Defines account::call_backend_action for tests: each call is logged in the one shared
 * ScriptedBackend, then waits on a one-shot channel until the test answers it.
 */
#include "desktop/shell/tests/scripted_backend_action.h"

#include <memory>

#include "desktop/account/backend_action.h"

namespace orvane::shell::testing {

ScriptedBackend& scripted_backend() {
  static ScriptedBackend backend;
  return backend;
}

}  // namespace orvane::shell::testing

namespace orvane::account {

asio::awaitable<std::expected<nlohmann::json, std::string>> call_backend_action(
    std::shared_ptr<shell::AppState>, std::string action, nlohmann::json payload) {
  auto& backend = shell::testing::scripted_backend();
  backend.calls.push_back({std::move(action), std::move(payload)});
  auto [reply, answer] = runtime::one_shot<shell::testing::ActionReply>();
  // A new call takes the in_flight slot, replacing the sender of any earlier unanswered call.
  backend.in_flight = std::move(reply);
  auto received = co_await answer.receive();
  if (!received) co_return std::unexpected(std::string("Service unavailable."));
  co_return std::move(*received);
}

}  // namespace orvane::account
