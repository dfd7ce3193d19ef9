#include "desktop/shell/delivery_controls_enable.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <latch>
#include <thread>

#include "desktop/account/epoch_seconds.h"
#include "desktop/native/bridge/tests/bridge_fixture.h"
#include "desktop/shell/delivery_controls.h"
#include "platform/http/client.h"
#include "testing/backend/stand_in.h"
#include "testing/support/fsync_hook.h"

namespace orvane::shell {
namespace {

using Answer = std::expected<void, std::string>;
using test_backend::kActionRoute;

// The stand-in answers from a process of its own, so its side is awaited in real time. The
// limit only ends a hang: on a loaded machine a request can take seconds to get there, and
// each wait moves on as soon as what it waits for has happened.
constexpr auto kStandInLimit = std::chrono::seconds(60);

// Enabling from a paused start (generation 0, saved disabled, menu showing "Resume ads"),
// signed in to the stand-in backend, which each test scripts.
class EnableDeliveryTest : public bridge::BridgeTest {
 public:
  void SetUp() override {
    BridgeTest::SetUp();
    ov_set_controls_enabled(false);
    auto started = test_backend::StandIn::start();
    ASSERT_TRUE(started) << started.error();
    backend = std::move(*started);
    auto tokens = backend->create_session();
    ASSERT_TRUE(tokens) << tokens.error();

    AppStateInit init =
        testing::headless_state_init(app, clock, loop.context.get_executor(), dir.path());
    init.backend_base = backend->base_url();
    init.publishable_key = backend->publishable_key();
    auto client = http::Client::create(clock, {.extra_roots_pem = backend->ca_pem()});
    ASSERT_TRUE(client) << client.error();
    init.backend_client = std::move(*client);
    state = std::make_shared<AppState>(std::move(init));
    auto cache = state->session_cache.try_lock();
    ASSERT_TRUE(cache);
    (*cache)->session =
        account::Session{tokens->access_token, tokens->refresh_token,
                         account::now_epoch_seconds(clock) + 3600, backend->base_url()};
    (*cache)->generation = 1;
  }

  // Starts enabling and runs it until its registration is in flight.
  std::shared_ptr<std::optional<Answer>> start_enable(std::uint64_t expected) {
    return start(enable_delivery(state, expected));
  }
  // Holds the next registration at the stand-in until release_held().
  void hold_registration(nlohmann::json fault = nlohmann::json::object()) {
    fault["route"] = kActionRoute;
    fault["action"] = "register_device";
    fault["hold"] = true;
    ASSERT_TRUE(backend->queue_fault(std::move(fault)));
  }
  void wait_until_held() {
    auto held = backend->wait_for_count(kActionRoute, "held", 1, kStandInLimit);
    ASSERT_TRUE(held) << held.error();
  }
  void release() { ASSERT_TRUE(backend->release_held()); }
  // Runs the task and the main thread until the answer came (real time: the reply comes from
  // the stand-in's process).
  void finish(const std::shared_ptr<std::optional<Answer>>& answer) {
    auto deadline = std::chrono::steady_clock::now() + kStandInLimit;
    while (true) {
      loop.run_ready();
      app->dispatcher.run_pending();
      if (answer->has_value() || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(answer->has_value()) << "enabling did not end";
  }
  // Enables with the saved lock held on another thread from before the reply is let go, so
  // that `step_in` runs right after the switch turned on, before the record can say so; the
  // lock goes when it returns. The reply waits until the lock is held, however late that
  // thread is scheduled. The answer once the main thread ran what was posted.
  Answer enable_with_a_step_after_the_switch(const std::function<void()>& step_in) {
    hold_registration();
    auto answer = start_enable(0);
    wait_until_held();
    std::latch locked{1};
    std::thread gate([&] {
      auto held = state->saved.lock();
      locked.count_down();
      while (!DeliveryGeneration::is_enabled(state->delivery_generation.read())) {
        std::this_thread::yield();
      }
      step_in();
    });
    locked.wait();
    release();
    finish(answer);
    gate.join();
    app->dispatcher.run_pending();
    return answer->value_or(Answer(std::unexpected(std::string("enabling did not end"))));
  }
  nlohmann::json action_log() {
    auto entries = backend->log(kActionRoute);
    EXPECT_TRUE(entries) << entries.error();
    return entries.value_or(nlohmann::json::array());
  }
  bool saved_enabled() {
    return state->saved.with([](Saved& saved) { return saved.preferences.enabled; });
  }

  std::unique_ptr<test_backend::StandIn> backend;
};

TEST_F(EnableDeliveryTest, RegistersTheDeviceThenEnablesSavesAndShowsTheControls) {
  hold_registration();
  auto answer = start_enable(0);
  wait_until_held();
  EXPECT_EQ(state->delivery_generation.read(), 0u) << "not before the registration";

  release();
  finish(answer);
  EXPECT_EQ(*answer, Answer{});
  auto calls = action_log();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value("action", ""), "register_device");
  EXPECT_EQ(calls[0]["payload"], (nlohmann::json{{"id", "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13"},
                                                 {"label", "My Mac"},
                                                 {"platform", "macos"}}));
  EXPECT_EQ(state->delivery_generation.read(), 3u);
  EXPECT_TRUE(read_saved_record_file(state->saved_path)->preferences.enabled);
  EXPECT_EQ(pause_item().title(), "Pause ads");
}

TEST_F(EnableDeliveryTest, AStaleGenerationMakesNoBackendCall) {
  state->delivery_generation.pause_step();
  auto answer = start_enable(0);
  EXPECT_EQ(*answer, Answer(std::unexpected(std::string(kSettingsChanged))));
  EXPECT_TRUE(action_log().empty());
  EXPECT_EQ(app->dispatcher.pending(), 0u) << "the controls are left alone";
}

TEST_F(EnableDeliveryTest, APauseDuringTheRegistrationWins) {
  hold_registration();
  auto answer = start_enable(0);
  wait_until_held();
  ASSERT_TRUE(pause_delivery(state));
  release();
  finish(answer);
  EXPECT_EQ(*answer, Answer(std::unexpected(std::string(kSettingsChanged))));
  EXPECT_EQ(state->delivery_generation.read(), 2u);
  EXPECT_FALSE(read_saved_record_file(state->saved_path)->preferences.enabled);
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

// A pause from another thread right after the switch turned on, before the record says so.
TEST_F(EnableDeliveryTest, APauseJustAfterTheSwitchTurnedOnWins) {
  std::thread pauser;
  const Answer answer = enable_with_a_step_after_the_switch([&] {
    const std::uint64_t enabled = state->delivery_generation.read();
    pauser = std::thread([&] { static_cast<void>(pause_delivery(state)); });
    // Once the pause has moved the generation, its save waits here like the enabling's.
    while (state->delivery_generation.read() == enabled) std::this_thread::yield();
  });
  pauser.join();
  app->dispatcher.run_pending();

  EXPECT_EQ(answer, Answer(std::unexpected(std::string(kSettingsChanged))));
  EXPECT_EQ(state->delivery_generation.read(), 4u);
  EXPECT_FALSE(saved_enabled());
  EXPECT_FALSE(read_saved_record_file(state->saved_path)->preferences.enabled);
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

// A pause from another thread while the enabled record is being written, so after the save
// and before the controls follow it: the pause has the last word, in the menu too.
TEST_F(EnableDeliveryTest, APauseBetweenTheWriteAndTheControlsUpdateWins) {
  std::thread pauser;
  testing_support::before_next_fsync([&] {
    const std::uint64_t enabled = state->delivery_generation.read();
    pauser = std::thread([&] { static_cast<void>(pause_delivery(state)); });
    // The pause's own save waits for the lock the write holds.
    while (state->delivery_generation.read() == enabled) std::this_thread::yield();
  });
  auto answer = start_enable(0);
  finish(answer);
  pauser.join();
  app->dispatcher.run_pending();

  EXPECT_EQ(*answer, Answer(std::unexpected(std::string(kSettingsChanged))));
  EXPECT_EQ(state->delivery_generation.read(), 4u);
  EXPECT_FALSE(saved_enabled());
  EXPECT_FALSE(read_saved_record_file(state->saved_path)->preferences.enabled);
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

// An interruption (lock, sleep) there moves the generation but leaves delivery on: the
// enabling stands and is saved, so the next start, which reads the record, restores it.
TEST_F(EnableDeliveryTest, AnInterruptionJustAfterTheSwitchTurnedOnLeavesDeliveryOnAndSaved) {
  const Answer answer = enable_with_a_step_after_the_switch(
      [&] { std::thread([&] { state->delivery_generation.interrupt(); }).join(); });

  EXPECT_EQ(answer, Answer{});
  EXPECT_EQ(state->delivery_generation.read(), 5u);
  EXPECT_TRUE(saved_enabled());
  EXPECT_EQ(pause_item().title(), "Pause ads");
  auto next_start = read_saved_record_file(state->saved_path);
  ASSERT_TRUE(next_start);
  EXPECT_TRUE(next_start->preferences.enabled) << "the next start restores delivery";
}

TEST_F(EnableDeliveryTest, AFailedRegistrationAnswersItsTextAndRestoresTheSavedControls) {
  hold_registration({{"status", 503}, {"body", nlohmann::json::object()}});
  auto answer = start_enable(0);
  wait_until_held();
  app->dispatcher.run_pending();
  ASSERT_EQ(pause_item().title(), "Pause ads") << "shown as enabled while registering";

  release();
  finish(answer);
  EXPECT_EQ(*answer, Answer(std::unexpected(std::string("Service unavailable."))));
  EXPECT_EQ(state->delivery_generation.read(), 0u);
  EXPECT_EQ(pause_item().title(), "Resume ads");
  EXPECT_FALSE(saved_enabled());
}

TEST_F(EnableDeliveryTest, ASaveThatFailsAfterEnablingPausesAgain) {
  std::filesystem::create_directory(state->saved_path);  // the record cannot replace a folder
  auto answer = start_enable(0);
  finish(answer);
  ASSERT_FALSE(answer->value());
  EXPECT_FALSE(answer->value().error().empty());
  EXPECT_EQ(state->delivery_generation.read(), 4u);
  EXPECT_FALSE(saved_enabled());
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

// The registration when the backend misbehaves: taken and then dropped, unanswered past the
// time-out, 503, a cut-off body, a body that is not JSON. Enabling fails with a text and
// leaves delivery paused; the session stays, and enabling again registers the same device,
// once, at the service.
struct RegistrationFault {
  std::string name;
  nlohmann::json fault;
  std::string shows;  // the answer of the failed enabling
};

const std::string kGeneric(kGenericFailure);

class RegistrationFaultTest : public EnableDeliveryTest,
                              public ::testing::WithParamInterface<RegistrationFault> {};

TEST_P(RegistrationFaultTest, EnablingFailsWithATextAndTheNextAttemptRegistersTheDeviceOnce) {
  nlohmann::json fault = GetParam().fault;
  fault["route"] = kActionRoute;
  fault["action"] = "register_device";
  ASSERT_TRUE(backend->queue_fault(fault));
  auto answer = start_enable(0);
  if (fault.contains("hang")) {
    ASSERT_TRUE(backend->wait_for_outcome(kActionRoute, "hung", kStandInLimit));
    clock.advance(std::chrono::seconds(15));
  }
  finish(answer);
  EXPECT_EQ(*answer, Answer(std::unexpected(GetParam().shows)));
  EXPECT_EQ(state->delivery_generation.read(), 0u);
  EXPECT_EQ(pause_item().title(), "Resume ads");
  EXPECT_FALSE(saved_enabled());

  answer = start_enable(0);
  finish(answer);
  EXPECT_EQ(*answer, Answer{});
  EXPECT_TRUE(saved_enabled());
  const auto calls = action_log();
  ASSERT_EQ(calls.size(), 2u) << "each attempt sent once";
  EXPECT_EQ(calls[0]["payload"], calls[1]["payload"]);
  auto session = state->session_cache.try_lock();
  ASSERT_TRUE(session);
  ASSERT_TRUE((*session)->session);
  auto devices = backend->post("/functions/v1/api", R"({"action": "devices", "payload": {}})",
                               (*session)->session->access_token);
  ASSERT_TRUE(devices) << devices.error();
  EXPECT_EQ(nlohmann::json::parse(devices->body)["items"].size(), 1u) << devices->body;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFault, RegistrationFaultTest,
    ::testing::Values(
        RegistrationFault{"commit_then_drop", {{"commit_then_drop", true}}, kGeneric},
        RegistrationFault{"hang", {{"hang", true}}, kGeneric},
        // The service's own code, which the workspace maps to its text.
        RegistrationFault{"status_503", {{"status", 503}, {"body", {{"error", "unavailable"}}}},
                          "unavailable"},
        RegistrationFault{"truncated", {{"truncated", true}}, kGeneric},
        RegistrationFault{"not_json", {{"bad_body", true}}, kGeneric}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvane::shell
