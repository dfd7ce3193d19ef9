#include "desktop/delivery/tests/road_fixture.h"

#include <algorithm>
#include <chrono>

#include "desktop/delivery/native_signals.h"

namespace orvane::delivery::testing {

Script always(ActionReply reply) {
  return [reply](const BackendCall&) -> std::optional<ActionReply> { return reply; };
}

Script first_then(ActionReply first, ActionReply then) {
  // The counter is shared, so every copy of the script sees the same count and only the first call
  // overall gets `first`.
  auto calls = std::make_shared<int>(0);
  return [=](const BackendCall&) -> std::optional<ActionReply> {
    return (*calls)++ == 0 ? first : then;
  };
}

// Same creative fields as the preparation fixture; the id is the caller's.
nlohmann::json RoadTest::placement(std::string_view id) {
  return {{"id", id}, {"creative", {{"headline", "Fresh coffee"}, {"background", "#3B2A24"}}}};
}

ActionReply RoadTest::state_reply(std::string_view state) {
  return nlohmann::json{{"state", state}};
}

// The second and later reserves answer a 3,600 s wait, so the first placement is the only one
// unless a test replaces the script.
void RoadTest::build_road(std::string mode) {
  build_enabled([&](shell::AppStateInit& init) { init.saved.preferences.mode = mode; });
  ports->backend["reserve"] = first_then(nlohmann::json{{"placement", placement()}},
                                         nlohmann::json{{"retry_after", 3'600}});
}

void RoadTest::start_displaying() {
  ports->steady.status = kVisible;
  ports->backend["begin"] = always(state_reply("displaying"));
  // Requires the placement to have reached "visible" before returning.
  start();
  ASSERT_TRUE(emitted("Sponsored placement is visible."));
}

std::vector<nlohmann::json> RoadTest::payloads(std::string_view action) const {
  std::vector<nlohmann::json> found;
  for (const BackendCall* call : ports->calls_of(action)) found.push_back(call->payload);
  return found;
}

std::vector<std::uint64_t> RoadTest::sent_at(std::string_view action) const {
  std::vector<std::uint64_t> found;
  for (const BackendCall* call : ports->calls_of(action)) found.push_back(call->at_ms);
  return found;
}

bool RoadTest::emitted(std::string_view message) const {
  const auto messages = ports->messages();
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

nlohmann::json RoadTest::event_data(std::string_view message) const {
  // Searches newest first, so the latest event with that message wins. An absent message records a
  // failure and gives null.
  for (auto event = ports->events.rbegin(); event != ports->events.rend(); ++event) {
    if (event->first == message) return event->second;
  }
  ADD_FAILURE() << "no event " << message;
  return nullptr;
}

void RoadTest::look_again() {
  // Re-applies the native signals and runs ready work without moving time, so a changed steady
  // status is seen at once.
  apply_native_signal(*state, 0);
  clock.advance(std::chrono::milliseconds(0));
}

}  // namespace orvane::delivery::testing
