/*
 * Tests native signals and the engine's small tasks on the delivery fixture's manual clock. For
 * each signal code it checks the delivery generation, the test rotation and both notifiers, and it
 * checks the process-wide callback slot before it is filled, after, and once the state is gone. It
 * then checks that the last offer request wins, how a failed window reveal is handled, and that
 * resume enables from the current generation, after the account lock is free.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/delivery/engine_tasks.h"
#include "desktop/delivery/native_signals.h"
#include "desktop/delivery/tests/delivery_fixture.h"

namespace orvane::delivery {
namespace {

using namespace std::chrono_literals;

class SignalTest : public testing::DeliveryTest {
 protected:
  // Whether a wait on the notifier returns at once.
  bool woken(runtime::Notifier& notifier) {
    // The waiter is spawned and the ready tasks run with a zero advance. If it has not returned, a
    // signal releases it so no waiter outlives the test.
    bool returned = false;
    spawn([](runtime::Notifier& n, bool& done) -> asio::awaitable<void> {
      co_await n.wait();
      done = true;
    }(notifier, returned));
    clock.advance(0ms);
    const bool at_once = returned;
    if (!at_once) notifier.signal();  // let the waiter finish before the test ends
    clock.advance(0ms);
    return at_once;
  }
};

TEST_F(SignalTest, MovesTheGenerationAndWakesBothTasks) {
  struct Case {
    std::uint32_t code;
    std::uint64_t from, to;
    bool ends_test_rotation;
  };
  // Code 5 moves an enabled generation on, from 3 to 5, and leaves a paused one alone. Codes 2 and
  // 3 move the generation and end the test rotation, setting the epoch to 1 and stopping the
  // running flag. Every code wakes both notifiers.
  const std::vector<Case> cases = {
      {5, 0, 0, false},  // interrupted while paused: nothing changes
      {5, 3, 5, false},  // interrupted while enabled: moves on, still enabled
      {2, 3, 4, true},  {2, 0, 2, true},  {3, 3, 4, true},  {0, 3, 3, false},
      {1, 3, 3, false}, {4, 0, 0, false}, {9, 3, 3, false},
  };
  for (const Case& c : cases) {
    build();
    // From a fresh build, conditional_enable(0) gives generation 3.
    if (c.from == 3) state->delivery_generation.conditional_enable(0);
    state->test_delivery_running = true;
    apply_native_signal(*state, c.code);
    EXPECT_EQ(state->delivery_generation.read(), c.to) << c.code << " from " << c.from;
    EXPECT_EQ(state->test_epoch.load(), c.ends_test_rotation ? 1u : 0u) << c.code;
    EXPECT_EQ(state->test_delivery_running.load(), !c.ends_test_rotation) << c.code;
    EXPECT_TRUE(woken(state->engine_notifier)) << c.code;
    EXPECT_TRUE(woken(state->recovery_notifier)) << c.code;
  }
}

// The slot is process-wide and filled once, so one test covers its whole life.
TEST_F(SignalTest, TheCallbackReachesTheStateOnlyThroughTheFilledSlot) {
  build();
  // The slot is still empty here, so neither the generation nor the engine notifier moves.
  native_signal_callback(2);  // before set-up filled the slot: ignored
  EXPECT_EQ(state->delivery_generation.read(), 0u);
  EXPECT_FALSE(woken(state->engine_notifier));

  ASSERT_TRUE(shell::fill_state_slot(state));
  native_signal_callback(2);
  EXPECT_EQ(state->delivery_generation.read(), 2u);

  // Both owners are dropped so the slot's weak reference finds nothing; the call must simply be
  // ignored.
  ports.reset();
  state.reset();  // the state is gone: ignored
  native_signal_callback(2);
}

class TaskTest : public testing::DeliveryTest {
 protected:
  void SetUp() override { build(); }
};

TEST_F(TaskTest, TheLastOfTwoClicksWinsAndTheTestPlacementAsksForTheDemo) {
  EXPECT_TRUE(finish(request_offer(state, ports, "0b7e6c52-93a1-4f2e-8d35-6a0c1e9f4b27")));
  EXPECT_TRUE(finish(request_offer(state, ports, std::string(kTestPlacementId))));
  // Only the second request is left pending, turned into a demo offer; each request still emitted
  // its message and activated the app.
  const auto offer = state->pending_offer.with([](auto& slot) { return slot; });
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(*offer, nlohmann::json::parse(
                        R"({"placement": "00000000-0000-0000-0000-000000000000", "demo": true})"));
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"Offer requested.", "Offer requested."}));
  EXPECT_EQ(ports->activations, 2);
  EXPECT_TRUE(logged("offer requested: main window revealed"));
}

TEST_F(TaskTest, AWindowThatCannotBeRevealedIsOnlyLogged) {
  ports->activate_result = false;
  // When activation fails, the task still finishes, and only a log line records it; no event is
  // emitted.
  EXPECT_TRUE(finish(reveal_main_window(*state, *ports, "offer requested")));
  EXPECT_TRUE(logged("offer requested: main window could not be revealed"));
  EXPECT_TRUE(ports->events.empty());
}

TEST_F(TaskTest, ResumeEnablesFromTheCurrentGeneration) {
  // On success the enable uses generation 0, emits "Ads enabled." and does not bring the window
  // forward.
  EXPECT_TRUE(finish(resume_native_delivery(state, ports)));
  EXPECT_EQ(ports->enables, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"Ads enabled."}));
  EXPECT_EQ(ports->activations, 0);
}

TEST_F(TaskTest, AFailedResumeBringsTheWindowForwardAndShowsWhy) {
  ports->enable_error = "Service unavailable.";
  EXPECT_TRUE(finish(resume_native_delivery(state, ports)));
  EXPECT_TRUE(logged("native resume needs attention: main window revealed"));
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"Service unavailable."}));
}

TEST_F(TaskTest, ResumeWaitsForTheAccountLock) {
  // While the lock is held, resume sends no enable. Once it is unlocked, one more run finishes the
  // task with exactly one enable.
  auto held = state->account_lock.try_lock();
  ASSERT_TRUE(held.has_value());
  bool ended = false;
  spawn([](std::shared_ptr<shell::AppState> s, std::shared_ptr<DeliveryPorts> p,
           bool& done) -> asio::awaitable<void> {
    co_await resume_native_delivery(std::move(s), std::move(p));
    done = true;
  }(state, ports, ended));
  clock.advance(0ms);
  EXPECT_TRUE(ports->enables.empty());
  held->unlock();
  clock.advance(0ms);
  EXPECT_TRUE(ended);
  EXPECT_EQ(ports->enables.size(), 1u);
}

}  // namespace
}  // namespace orvane::delivery
