/*
 * Tests pausing delivery, posting the native controls' state and forwarding engine events over the
 * headless bridge fixture. Each test starts with delivery enabled at generation 3 and saved as
 * enabled. A pause is checked on the generation, the record on disk, the log, the notifiers and
 * the menu title. The title changes only once the main-thread dispatcher runs what was posted.
 */
#include "desktop/shell/delivery_controls.h"

#include <algorithm>
#include <filesystem>

#include "desktop/native/bridge/tests/bridge_fixture.h"

namespace orvane::shell {
namespace {

// The delivery operations over a headless native layer, starting with delivery enabled.
class DeliveryControlsTest : public bridge::BridgeTest {
 public:
  void SetUp() override {
    BridgeTest::SetUp();
    // Enabling from 0 gives 3, so each test starts from an odd, enabled generation; the assertion
    // fails if the generation was not 0 here.
    ASSERT_TRUE(state->delivery_generation.conditional_enable(0));
    state->saved.with([](Saved& saved) { saved.preferences.enabled = true; });
  }

  std::optional<bool> saved_enabled_on_disk() {
    auto saved = read_saved_record_file(state->saved_path);
    // Empty when the record cannot be read, as after the file is removed.
    return saved ? std::optional(saved->preferences.enabled) : std::nullopt;
  }
  long log_count(std::string_view message) {
    auto lines = state->log.lines();
    // Each log line carries a time prefix, so a message is matched at the line's end.
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.ends_with(message); });
  }
};

TEST_F(DeliveryControlsTest, EachPauseMovesTheGenerationBy2AndSavesAndLogsItself) {
  // From the enabled 3, a pause goes to the next even value, 4.
  ASSERT_TRUE(pause_delivery(state));
  EXPECT_EQ(state->delivery_generation.read(), 4u);
  EXPECT_EQ(saved_enabled_on_disk(), false);
  // With the record gone, the second pause's result on disk shows that it writes the record
  // itself.
  std::filesystem::remove(state->saved_path);

  state->test_delivery_running = true;
  // From the paused 4, a pause still moves the generation, to 6, and clears the running flag.
  ASSERT_TRUE(pause_delivery(state));
  EXPECT_EQ(state->delivery_generation.read(), 6u);
  EXPECT_EQ(saved_enabled_on_disk(), false) << "written again";
  EXPECT_EQ(log_count("delivery paused"), 2);
  EXPECT_EQ(state->test_epoch.load(), 2u);
  EXPECT_FALSE(state->test_delivery_running.load());

  // The menu title changes only when the closure posted to the main thread runs.
  app->dispatcher.run_pending();
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

asio::awaitable<void> count_wake_ups(runtime::Notifier& notifier, int& count, int waits) {
  for (int i = 0; i < waits; ++i) {
    co_await notifier.wait();
    ++count;
  }
}

TEST_F(DeliveryControlsTest, APauseWakesAWaitingEngineAndLeavesItOneMoreWakeUp) {
  int engine = 0;
  int recovery = 0;
  // The engine waits before the pause, the recovery loop only after it.
  loop.spawn(count_wake_ups(state->engine_notifier, engine, 3));
  loop.run_ready();
  ASSERT_TRUE(pause_delivery(state));
  loop.spawn(count_wake_ups(state->recovery_notifier, recovery, 2));
  loop.run_ready();
  // The waiting engine is woken and one more wake-up stays stored, so its second wait returns at
  // once and its third blocks; the recovery notifier likewise holds one wake-up, spent by its
  // first wait.
  EXPECT_EQ(engine, 2);
  EXPECT_EQ(recovery, 1);
}

TEST_F(DeliveryControlsTest, APauseWhoseSaveFailsStillPausesAndAnswersTheWriteError) {
  std::filesystem::create_directory(state->saved_path);  // the record cannot replace a folder
  auto paused = pause_delivery(state);
  ASSERT_FALSE(paused);
  EXPECT_FALSE(paused.error().empty());
  // The generation moves even though the save failed, so delivery is paused in memory too, and the
  // log gets no pause line.
  EXPECT_EQ(state->delivery_generation.read(), 4u);
  EXPECT_FALSE(state->saved.with([](Saved& saved) { return saved.preferences.enabled; }));
  EXPECT_EQ(log_count("delivery paused"), 0);
  app->dispatcher.run_pending();
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

TEST_F(DeliveryControlsTest, SetNativeControlsAppliesOnlyUnderTheGenerationItCaptured) {
  set_native_controls(state, false);
  app->dispatcher.run_pending();
  EXPECT_EQ(pause_item().title(), "Resume ads");

  set_native_controls(state, true);
  // The pause moves the generation before the posted closure runs, so the closure, which captured
  // the old value, leaves the menu as it was.
  state->delivery_generation.pause_step();
  app->dispatcher.run_pending();
  EXPECT_EQ(pause_item().title(), "Resume ads");
}

TEST_F(DeliveryControlsTest, EngineEventsCarryDataAndMessageAndFailuresAreIgnored) {
  emit_engine_event(*state, "Ads paused.", nullptr);
  emit_engine_event(*state, "no_inventory", {{"retry_after", 60}});
  // With emitting made to fail, the third event is not recorded and the call still returns; each
  // recorded event carries its message and data under the name "engine".
  app->emit_fails = true;
  emit_engine_event(*state, "Display recorded.", nullptr);
  using Event = std::pair<std::string, nlohmann::json>;
  EXPECT_EQ(app->events(),
            (std::vector<Event>{
                {"engine", {{"data", nullptr}, {"message", "Ads paused."}}},
                {"engine", {{"data", {{"retry_after", 60}}}, {"message", "no_inventory"}}},
            }));
}

}  // namespace
}  // namespace orvane::shell
