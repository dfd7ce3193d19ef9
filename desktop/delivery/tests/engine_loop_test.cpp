/*
 * Tests of the delivery engine's running loop on a fixture with a manual clock and scripted native
 * and backend ports. They cover 500 ms sampling, waiting-reason announcements, sleeping while
 * paused, menu actions, overlapping resumes, clicks, and display-interval bookkeeping. Each test
 * calls build or build_enabled, then start, then moves time with clock.advance and checks the
 * polls, messages and log lines the ports recorded. Tests follow a signal or a released hold with
 * clock.advance(0ms) before checking its effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "desktop/delivery/delivery_engine.h"
#include "desktop/delivery/last_display.h"
#include "desktop/delivery/native_signals.h"
#include "desktop/delivery/tests/delivery_fixture.h"
#include "desktop/native/codes.h"

namespace orvane::delivery {
namespace {

using namespace std::chrono_literals;
using native::ControlAction;
using native::NativeSignal;
namespace bit = native::NativeStatus;

using testing::kReady;

// "reserve" goes unanswered unless a test gives the backend something to say.
class EngineLoopTest : public testing::EngineTest {
 protected:
  // Nothing to offer: each "reserve" is answered {} (wait 60 s, "no_inventory").
  void nothing_to_offer() {
    // The handler ignores the call, so every reserve made after this in the test gets the same
    // empty object.
    ports->backend["reserve"] = [](const testing::BackendCall&) -> std::optional<ActionReply> {
      return nlohmann::json::object();
    };
  }
};

// Start runs one pass at once, and later polls come every 500 ms from the start: none at 499 ms,
// the second at 500 ms, and the fifth at 2000 ms (0, 500, 1000, 1500, 2000).
TEST_F(EngineLoopTest, StartsWithALogLineAndAPassAtOnce) {
  build_enabled();
  start();
  EXPECT_EQ(ports->polls, 1);
  EXPECT_TRUE(logged("delivery engine started; independent 500 ms native samples"));
  EXPECT_TRUE(ports->events.empty());  // eligible, nothing to wait for
  clock.advance(499ms);
  EXPECT_EQ(ports->polls, 1);
  clock.advance(1ms);
  EXPECT_EQ(ports->polls, 2);
  clock.advance(1500ms);
  EXPECT_EQ(ports->polls, 5);
}

// The program's start counts as confirmed only after this: the engine ran and the native layer
// answered it.
TEST_F(EngineLoopTest, SaysOnceThatItsFirstPassIsDoneOnceTheNativeLayerAnswered) {
  // A 300 ms native answer delay holds back the first-pass callback until that answer arrives;
  // later passes never call it again.
  build_enabled();
  int said = 0;
  after_first_pass = [&] { ++said; };
  ports->next_poll_delay = 300ms;
  start();
  EXPECT_EQ(ports->polls, 1);
  clock.advance(299ms);
  EXPECT_EQ(said, 0);
  clock.advance(1ms);
  EXPECT_EQ(said, 1);
  clock.advance(2s);
  EXPECT_GT(ports->polls, 3);
  EXPECT_EQ(said, 1);
}

// Locked at start, then unlocked at 2 s so reserve gets the empty reply, then locked again. Each
// change of reason is announced once, so the locked log line appears exactly twice.
TEST_F(EngineLoopTest, AnnouncesEachWaitingReasonOncePerChange) {
  build_enabled();
  nothing_to_offer();
  ports->steady.status = kReady & ~bit::unlocked;
  start();
  clock.advance(2s);
  ports->steady.status = kReady;  // "reserve" goes out and is answered at once
  clock.advance(500ms);
  ports->steady.status = kReady & ~bit::unlocked;
  clock.advance(1s);
  const std::string locked = "screen is locked; ads will resume after unlocking";
  EXPECT_EQ(ports->messages(),
            (std::vector<std::string>{locked, "no_inventory", "waiting for the next server check",
                                      locked}));
  EXPECT_EQ(ports->events.front().second, nullptr);
  int lines = 0;
  for (const auto& message : log_messages()) lines += message == "engine waiting: " + locked;
  EXPECT_EQ(lines, 2);
}

// A failed poll is read as status 0 and gets the same reason as sleep.
TEST_F(EngineLoopTest, AFailedPollLooksAsleep) {
  build_enabled();
  ports->poll_fails = true;
  start();
  EXPECT_EQ(ports->messages(),
            (std::vector<std::string>{"computer is asleep; ads will resume after waking"}));
  ports->poll_fails = false;
}

// Built paused: no timer is armed, so an hour brings no new poll. A menu choice wakes one pass,
// and afterwards the engine again arms nothing.
TEST_F(EngineLoopTest, WhilePausedArmsNoTimerAndObeysTheMenuWhenWoken) {
  build();
  start();
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"ads are paused"}));
  EXPECT_EQ(clock.pending_sleeps(), 0u);
  clock.advance(1h);
  EXPECT_EQ(ports->polls, 1);

  choose(ControlAction::open_app, NativeSignal::open_app);
  EXPECT_EQ(ports->polls, 2);
  EXPECT_EQ(ports->activations, 1);
  EXPECT_TRUE(logged("native menu: open app requested: main window revealed"));
  EXPECT_EQ(clock.pending_sleeps(), 0u);
}

TEST_F(EngineLoopTest, EnablingWakesTheEngineAndStartsTheInterval) {
  build();
  start();
  clock.advance(1250ms);
  // Save enabled, make the desktop ready, enable the generation, then signal the notifier, so the
  // woken pass sees all of it.
  state->saved.with([](shell::Saved& saved) { saved.preferences.enabled = true; });
  ports->steady.status = kReady;
  state->delivery_generation.conditional_enable(state->delivery_generation.read());
  state->engine_notifier.signal();
  clock.advance(0ms);
  EXPECT_EQ(ports->polls, 2);
  clock.advance(499ms);  // the next tick is 500 ms from the wake-up
  EXPECT_EQ(ports->polls, 2);
  clock.advance(1ms);
  EXPECT_EQ(ports->polls, 3);
}

// Quit exits with status 0 without hiding, pausing or sending events, and the loop stops: five
// seconds later there are still two polls.
TEST_F(EngineLoopTest, QuitExitsWithZeroAndSendsNothing) {
  build_enabled();
  start();
  choose(ControlAction::quit, NativeSignal::quit);
  EXPECT_TRUE(ended);
  EXPECT_EQ(app->exit_status(), 0);
  EXPECT_EQ(ports->hides, 0);
  EXPECT_EQ(ports->pauses, 0);
  EXPECT_TRUE(ports->events.empty());
  clock.advance(5s);
  EXPECT_EQ(ports->polls, 2);
}

TEST_F(EngineLoopTest, QuitEndsTheProcessAtOnceWhenTheLoopTakesNoMoreRequests) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the state runs a pool thread
  build_enabled();
  start();
  // With the loop refusing the exit request, the quit must still end the process with code 0,
  // which EXPECT_EXIT checks in a child process.
  app->exit_refused = true;
  EXPECT_EXIT(choose(ControlAction::quit, NativeSignal::quit), ::testing::ExitedWithCode(0), "");
  app->exit_refused = false;  // this process quits as usual at the end
}

// Messages keep their order: the earlier reserve outcome and its reason, then "Ads paused.", then
// the paused reason. Both the generation and the saved record end up disabled.
TEST_F(EngineLoopTest, PauseFromTheMenuHidesAndTellsThePage) {
  build_enabled();
  nothing_to_offer();
  start();
  choose(ControlAction::pause, NativeSignal::pause);
  EXPECT_EQ(ports->pauses, 1);
  EXPECT_EQ(ports->hides, 1);
  EXPECT_EQ(ports->messages(),
            (std::vector<std::string>{"no_inventory", "waiting for the next server check",
                                      "Ads paused.", "ads are paused"}));
  EXPECT_FALSE(shell::DeliveryGeneration::is_enabled(state->delivery_generation.read()));
  EXPECT_FALSE(saved().preferences.enabled);
  EXPECT_EQ(clock.pending_sleeps(), 0u);  // paused: the engine sleeps until woken
}

TEST_F(EngineLoopTest, ASecondResumeWhileTheFirstRunsIsIgnored) {
  build();
  // Holding the first enable open lets the second resume land while it runs; only one enable is
  // sent, and once the hold is off a later resume sends another.
  ports->hold_enable = true;
  start();
  choose(ControlAction::resume, NativeSignal::resume);
  choose(ControlAction::resume, NativeSignal::resume);
  EXPECT_EQ(ports->enables.size(), 1u);
  ports->release_enable.signal();
  clock.advance(0ms);
  const auto messages = ports->messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Ads enabled."), messages.end());

  ports->hold_enable = false;
  choose(ControlAction::resume, NativeSignal::resume);
  EXPECT_EQ(ports->enables.size(), 2u);
}

// A sample with a clicked placement becomes the pending offer, with demo false, and the page is
// told "Offer requested."
TEST_F(EngineLoopTest, AClickBecomesThePendingOfferRequest) {
  build_enabled();
  start();
  ports->samples.push_back(
      {.status = kReady, .clicked_placement = "0b7e6c52-93a1-4f2e-8d35-6a0c1e9f4b27"});
  apply_native_signal(*state, 0);
  clock.advance(0ms);
  const auto offer = state->pending_offer.with([](auto& slot) { return slot; });
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(*offer, nlohmann::json::parse(
                        R"({"placement": "0b7e6c52-93a1-4f2e-8d35-6a0c1e9f4b27", "demo": false})"));
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"Offer requested."}));
}

class DisplayIntervalTest : public testing::DeliveryTest {};

// Five minutes is 300,000 ms, and 100,000 ms are carried from the previous run, so 200,000 ms of
// clock are still needed: 199,999 is not enough, 200,000 is.
TEST_F(DisplayIntervalTest, CountsTheTimeCarriedFromThePreviousRun) {
  build([](shell::AppStateInit& init) { init.saved.preferences.display_interval_minutes = 5; });
  const core::Preferences preferences = saved().preferences;
  EXPECT_TRUE(display_interval_elapsed(*state, preferences));  // nothing shown yet

  state->last_shown.with([](shell::LastShown& shown) {
    shown = {.present = true, .taken_at_ms = 0, .carried_ms = 100'000};
  });
  clock.advance(199'999ms);
  EXPECT_FALSE(display_interval_elapsed(*state, preferences));
  clock.advance(1ms);
  EXPECT_TRUE(display_interval_elapsed(*state, preferences));
}

// The interval runs 300,000 ms from the mark at 42 s. The saved time is the wall time at marking
// (now minus 300 s), and the file on disk holds the same value.
TEST_F(DisplayIntervalTest, MarkingADisplayStartsTheIntervalAndSavesTheTime) {
  build([](shell::AppStateInit& init) { init.saved.preferences.display_interval_minutes = 5; });
  const core::Preferences preferences = saved().preferences;
  clock.advance(42s);
  ASSERT_TRUE(mark_ad_shown(*state).has_value());
  clock.advance(299'999ms);
  EXPECT_FALSE(display_interval_elapsed(*state, preferences));
  clock.advance(1ms);
  EXPECT_TRUE(display_interval_elapsed(*state, preferences));

  const auto shown_at = std::chrono::duration_cast<std::chrono::milliseconds>(
      (clock.wall_now() - 300s).time_since_epoch());
  EXPECT_EQ(saved().last_ad_shown_at_ms, static_cast<std::uint64_t>(shown_at.count()));
  const auto on_disk = shell::read_saved_record_file(state->saved_path);
  ASSERT_TRUE(on_disk.has_value());
  EXPECT_EQ(on_disk->last_ad_shown_at_ms, saved().last_ad_shown_at_ms);
}

}  // namespace
}  // namespace orvane::delivery
