#include "desktop/delivery/tests/delivery_fixture.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "desktop/delivery/delivery_engine.h"
#include "desktop/delivery/native_signals.h"
#include "desktop/native/tests/fake_decode_client.h"

namespace orvane::delivery::testing {

FakePorts::FakePorts(shell::AppState& state)
    : state_(state), released_at_start_(native::fake_decode_client().released) {}

asio::awaitable<std::optional<NativeSample>> FakePorts::poll_native_state() {
  ++polls;
  check_between_passes();
  if (next_poll_delay.count() > 0) {
    const runtime::Duration delay = std::exchange(next_poll_delay, runtime::Duration(0));
    co_await state_.clock.sleep_for(delay);
  }
  if (poll_fails) co_return std::nullopt;
  if (samples.empty()) co_return steady;
  NativeSample next = std::move(samples.front());
  samples.pop_front();
  quit_polled_ = quit_polled_ ||
                 next.control_action == static_cast<std::uint32_t>(native::ControlAction::quit);
  co_return next;
}

void FakePorts::check_between_passes() {
  EXPECT_LE(waiting("heartbeat"), 1u) << "two heartbeats in flight";
  EXPECT_LE(waiting("display_lease"), 1u) << "two lease renewals in flight";
  // One placement at a time: a reserve, a preparation, a begin or a heartbeat.
  const std::size_t under_way = waiting("reserve") + waiting("begin") + waiting("heartbeat") +
                                static_cast<std::size_t>(preparations - preparations_ended);
  EXPECT_LE(under_way, 1u) << "two placements under way";
  EXPECT_LE(images_held(), 1) << "an image kept after its show";
}

void FakePorts::check_cancel(const BackendCall& call) {
  EXPECT_FALSE(quit_polled_) << "cancel on quit";
  const nlohmann::json& id = call.payload.value("placement_id", nlohmann::json());
  for (const nlohmann::json& ended : ended_placements_) {
    EXPECT_NE(ended, id) << "cancel after the display was completed or ended";
  }
}

// A heartbeat answered with any state but "displaying" ends its display without a cancel.
void FakePorts::note_reply(const BackendCall& call, const ActionReply& reply) {
  if (call.action != "heartbeat" || !reply || !reply->is_object()) return;
  if (reply->value("state", "") == "displaying") return;
  ended_placements_.push_back(call.payload.value("placement_id", nlohmann::json()));
}

asio::awaitable<ActionReply> FakePorts::call_backend_action(std::string action,
                                                            nlohmann::json payload) {
  calls.push_back({.action = std::move(action),
                   .payload = std::move(payload),
                   .at_ms = state_.elapsed_ms(),
                   .ended = false,
                   .answer = std::nullopt});
  BackendCall& call = calls.back();  // a deque keeps its elements in place
  struct Ends {
    BackendCall& call;
    ~Ends() {
      call.ended = true;
      call.answer.reset();
    }
  } ends{call};
  if (call.action == "cancel") check_cancel(call);
  if (auto script = backend.find(call.action); script != backend.end()) {
    if (auto reply = script->second(call)) {
      if (auto delay = backend_delay.find(call.action); delay != backend_delay.end()) {
        co_await state_.clock.sleep_for(delay->second);
      }
      note_reply(call, *reply);
      co_return std::move(*reply);
    }
  }
  auto [sender, receiver] = runtime::one_shot<ActionReply>();
  call.answer = std::move(sender);
  auto reply = co_await receiver.receive();
  if (!reply) co_return std::unexpected(std::string("Service unavailable."));
  co_return std::move(*reply);
}

bool FakePorts::answer(std::string_view action, ActionReply reply) {
  for (BackendCall& call : calls) {
    if (call.action != action || call.ended || !call.answer) continue;
    note_reply(call, reply);
    std::move(*call.answer).send(std::move(reply));
    call.answer.reset();
    return true;
  }
  return false;
}

void FakePorts::hang_up() {
  for (BackendCall& call : calls) call.answer.reset();
}

std::vector<const BackendCall*> FakePorts::calls_of(std::string_view action) const {
  std::vector<const BackendCall*> found;
  for (const BackendCall& call : calls) {
    if (call.action == action) found.push_back(&call);
  }
  return found;
}

std::size_t FakePorts::waiting(std::string_view action) const {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const auto& c) { return c.action == action && !c.ended; }));
}

int FakePorts::images_held() const {
  return images_made - (native::fake_decode_client().released - released_at_start_);
}

asio::awaitable<PreparedOrRefused> FakePorts::prepare_creative(std::string mode, bool sound,
                                                               nlohmann::json placement) {
  ++preparations;
  struct Ends {
    int& ended;
    ~Ends() { ++ended; }
  } ends{preparations_ended};
  if (hold_prepare) co_await release_prepare.wait();
  if (prepare_error) co_return std::unexpected(*prepare_error);
  co_return prepared(std::move(mode), sound, placement);
}

bridge::PreparedCreative FakePorts::prepared(std::string mode, bool sound,
                                             const nlohmann::json& placement) {
  bridge::PreparedCreative creative;
  creative.image = bridge::CreativeImage(
      new ov_creative_image{.width = 1, .height = 1, .pixels = {0, 0, 0, 255}});
  ++images_made;
  creative.placement = *bridge::NativeText::from(placement.value("id", ""));
  creative.card = mode == "card";
  creative.sound = sound;
  return creative;
}

asio::awaitable<bool> FakePorts::show_prepared_placement(bridge::PreparedCreative creative,
                                                         std::uint64_t generation) {
  shows.push_back({creative.placement.text(), generation, creative.card});
  creative.image.reset();  // as the show closure does, shown or not
  co_return show_result&& shell::DeliveryGeneration::is_enabled(generation) &&
      state_.delivery_generation.read() == generation;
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

void EngineTest::build_enabled(const std::function<void(shell::AppStateInit&)>& change) {
  ended = false;
  build([&](shell::AppStateInit& init) {
    init.saved.preferences.enabled = true;
    if (change) change(init);
  });
  state->delivery_generation.conditional_enable(0);
  ports->steady = {.status = kReady};
}

void EngineTest::start() {
  spawn([](std::shared_ptr<shell::AppState> state, std::shared_ptr<DeliveryPorts> ports,
           std::function<void()> after_first_pass, bool& ended) -> asio::awaitable<void> {
    co_await delivery_engine(std::move(state), std::move(ports), std::move(after_first_pass));
    ended = true;
  }(state, ports, after_first_pass, ended));
  clock.advance(std::chrono::milliseconds(0));
}

void EngineTest::choose(native::ControlAction chosen, native::NativeSignal signal) {
  ports->samples.push_back(
      {.status = ports->steady.status, .control_action = static_cast<std::uint32_t>(chosen)});
  apply_native_signal(*state, static_cast<std::uint32_t>(signal));
  clock.advance(std::chrono::milliseconds(0));
}

void EngineTest::TearDown() {
  if (!state) return;
  if (!ended) choose(native::ControlAction::quit, native::NativeSignal::quit);
  EXPECT_TRUE(ended);
  clock.advance(std::chrono::milliseconds(0));  // aborted tasks unwind
  ports->hang_up();                             // "cancel" is never waited for: its calls end here
  clock.advance(std::chrono::milliseconds(0));
  EXPECT_EQ(ports->images_held(), 0) << "an image never released";
}

}  // namespace orvane::delivery::testing
