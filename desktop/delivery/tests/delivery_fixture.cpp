#include "desktop/delivery/tests/delivery_fixture.h"

#include <algorithm>

namespace orvane::delivery::testing {

asio::awaitable<std::optional<NativeSample>> FakePorts::poll_native_state() {
  ++polls;
  if (poll_fails) co_return std::nullopt;
  if (samples.empty()) co_return steady;
  NativeSample next = std::move(samples.front());
  samples.pop_front();
  co_return next;
}

asio::awaitable<bool> FakePorts::hide() {
  ++hides;
  co_return true;
}

asio::awaitable<bool> FakePorts::arm() {
  ++arms;
  co_return true;
}

asio::awaitable<bool> FakePorts::activate_app() {
  ++activations;
  co_return activate_result;
}

std::expected<void, std::string> FakePorts::pause_delivery() {
  ++pauses;
  if (pause_error) return std::unexpected(*pause_error);
  state_.delivery_generation.pause_step();
  state_.engine_notifier.signal();
  state_.test_delivery_running = false;
  state_.test_epoch.fetch_add(1);
  state_.saved.with([](shell::Saved& saved) { saved.preferences.enabled = false; });
  return shell::persist_preferences(state_.saved, state_.saved_path);
}

asio::awaitable<std::expected<void, std::string>> FakePorts::enable_delivery(
    std::uint64_t expected_generation) {
  enables.push_back(expected_generation);
  if (hold_enable) co_await release_enable.wait();
  if (enable_error) co_return std::unexpected(*enable_error);
  if (!state_.delivery_generation.conditional_enable(expected_generation)) {
    co_return std::unexpected(std::string("Ads remain paused because your settings changed."));
  }
  state_.saved.with([](shell::Saved& saved) { saved.preferences.enabled = true; });
  state_.engine_notifier.signal();
  co_return shell::persist_preferences(state_.saved, state_.saved_path);
}

void FakePorts::emit_engine_event(std::string_view message, const nlohmann::json& data) {
  events.emplace_back(std::string(message), data);
}

asio::awaitable<ActionReply> FakePorts::call_backend_action(std::string, nlohmann::json) {
  co_return std::unexpected(std::string("Service unavailable."));
}

asio::awaitable<PreparedOrRefused> FakePorts::prepare_creative(std::string, bool, nlohmann::json) {
  co_return std::unexpected(std::string("Invalid ad."));
}

asio::awaitable<bool> FakePorts::show_prepared_placement(bridge::PreparedCreative, std::uint64_t) {
  co_return false;
}

std::vector<std::string> FakePorts::messages() const {
  std::vector<std::string> out;
  for (const auto& [message, data] : events) out.push_back(message);
  return out;
}

DeliveryTest::DeliveryTest() : clock(tasks) {}

void DeliveryTest::build(const std::function<void(shell::AppStateInit&)>& change) {
  app = std::make_shared<shell::testing::HeadlessApp>();
  shell::AppStateInit init =
      shell::testing::headless_state_init(app, hooked, tasks.get_executor(), folder.path());
  if (change) change(init);
  state = std::make_shared<shell::AppState>(std::move(init));
  ports = std::make_shared<FakePorts>(*state);
}

std::vector<std::string> DeliveryTest::log_messages() {
  std::vector<std::string> messages;
  for (const std::string& line : state->log.lines()) {
    // "<time>  <message>"
    const auto gap = line.find("  ");
    messages.push_back(gap == std::string::npos ? line : line.substr(gap + 2));
  }
  return messages;
}

bool DeliveryTest::logged(std::string_view message) {
  const auto messages = log_messages();
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

shell::Saved DeliveryTest::saved() {
  return state->saved.with([](shell::Saved& saved) { return saved; });
}

}  // namespace orvane::delivery::testing
