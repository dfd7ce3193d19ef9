// The display proven with heartbeats, its interruption and completion, and the menu-bar hold.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/delivery/native_signals.h"
#include "desktop/delivery/tests/road_fixture.h"

namespace orvane::delivery::testing {
namespace {

using namespace std::chrono_literals;
namespace bit = native::NativeStatus;

class DisplayProofTest : public RoadTest {
 protected:
  nlohmann::json heartbeat(std::uint64_t sequence, std::uint64_t elapsed_ms) {
    return {{"device_id", saved().device_id},
            {"placement_id", kPlacementId},
            {"eligibility",
             {{"awake", true},
              {"unlocked", true},
              {"recently_active", true},
              {"visible", true},
              {"quiet", false}}},
            {"sequence", sequence},
            {"elapsed_ms", elapsed_ms}};
  }
  static ActionReply completed(nlohmann::json lease_seconds) {
    nlohmann::json reply = {{"state", "completed"}};
    if (!lease_seconds.is_null()) reply["display_lease_seconds"] = std::move(lease_seconds);
    return reply;
  }
};

TEST_F(DisplayProofTest, HeartbeatsCountFromTheBeginAndCarryTheirSequence) {
  build_road();
  ports->steady.status = kVisible;
  ports->backend["begin"] = always(state_reply("displaying"));
  ports->backend_delay["begin"] = 1'200ms;  // the display starts at 1,200 ms
  ports->backend["heartbeat"] = always(state_reply("displaying"));
  start();
  clock.advance(10'000ms);
  EXPECT_EQ(sent_at("heartbeat"), (std::vector<std::uint64_t>{5'000, 10'000}));
  EXPECT_EQ(payloads("heartbeat"),
            (std::vector<nlohmann::json>{heartbeat(1, 3'800), heartbeat(2, 8'800)}));
}

TEST_F(DisplayProofTest, AHeartbeatErrorRetriesTheSameSequence) {
  build_road();
  ports->backend["heartbeat"] =
      first_then(std::unexpected(std::string("Service unavailable.")), state_reply("displaying"));
  ports->backend_delay["heartbeat"] = 300ms;
  start_displaying();
  clock.advance(10'000ms);
  // The retry goes on the first pass 500 ms after the error; acknowledged, the next heartbeat
  // is due 5,000 ms after the first sending.
  EXPECT_EQ(sent_at("heartbeat"), (std::vector<std::uint64_t>{5'000, 6'000, 10'000}));
  EXPECT_EQ(payloads("heartbeat"),
            (std::vector<nlohmann::json>{heartbeat(1, 5'000), heartbeat(1, 5'000),
                                         heartbeat(2, 10'000)}));
  EXPECT_TRUE(logged("heartbeat response uncertain; retrying the same sequence"));
  EXPECT_FALSE(emitted("Service unavailable."));
}

TEST_F(DisplayProofTest, UnacknowledgedHeartbeatsInterruptAfterElevenSeconds) {
  build_road();
  start_displaying();  // heartbeats go unanswered and time out after 4.5 s
  clock.advance(10'999ms);
  EXPECT_EQ(sent_at("heartbeat"), (std::vector<std::uint64_t>{5'000, 10'000}));
  EXPECT_EQ(payloads("heartbeat")[1], heartbeat(1, 5'000));
  EXPECT_EQ(count("cancel"), 0u);
  clock.advance(1ms);
  EXPECT_EQ(count("cancel"), 1u);
  EXPECT_EQ(ports->hides, 1);
  EXPECT_EQ(ports->waiting("heartbeat"), 0u);  // the request in flight was aborted
  EXPECT_TRUE(emitted("Display interrupted. Checking for the next eligible ad."));
  EXPECT_TRUE(logged("display verification interrupted; fresh evidence required"));
}

TEST_F(DisplayProofTest, ChangedConditionsInterruptTheDisplayAndBackOff) {
  struct Case {
    std::string name;
    std::function<void()> change;
    int hides;
    // "reserve" sent at: the interruption at 61,000 ms, after the display interval, makes the
    // next one wait 2,000 ms.
    std::vector<std::uint64_t> reserves;
  };
  const auto status = [this](std::uint32_t status) {
    return [this, status] { ports->steady.status = status; };
  };
  const std::vector<Case> cases = {
      {"dismissed", status(kVisible | bit::dismissed), 1, {0, 63'000}},
      {"idle", status(kVisible & ~bit::recently_active), 1, {0}},
      {"not visible", status(kReady), 1, {0, 63'000}},
      {"a test delivery took over", [this] { state->test_delivery_running = true; }, 0, {0}},
      {"paused from the menu",
       [this] { choose(native::ControlAction::pause, native::NativeSignal::pause); },
       2,
       {0}},
      {"another mode",
       [this] { state->saved.with([](shell::Saved& saved) { saved.preferences.mode = "card"; }); },
       1,
       {0, 63'000}},
      {"a new generation",
       [this] {
         state->delivery_generation.conditional_enable(state->delivery_generation.pause_step());
       },
       1,
       {0, 63'000}},
      {"the interrupted signal",
       [this] {
         ports->samples.push_back({.status = kVisible | bit::interrupted});
         apply_native_signal(*state, static_cast<std::uint32_t>(native::NativeSignal::interrupted));
       },
       1,
       {0, 63'000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_road();
    ports->backend["heartbeat"] = always(state_reply("displaying"));
    start_displaying();
    clock.advance(61'000ms);
    c.change();
    look_again();
    EXPECT_EQ(count("cancel"), 1u);
    EXPECT_EQ(ports->hides, c.hides);
    EXPECT_TRUE(emitted("Display interrupted. Checking for the next eligible ad."));
    EXPECT_TRUE(logged("display verification interrupted; fresh evidence required"));
    clock.advance(2'000ms);
    EXPECT_EQ(sent_at("reserve"), c.reserves);
    end_case();
  }
}

// The backend has recorded the display: a reply read in the pass that would have interrupted it
// still completes it, and nothing is cancelled.
TEST_F(DisplayProofTest, ACompletionArrivingWithAnInterruptionIsRecorded) {
  for (const auto& [name, status] :
       {std::pair{"dismissed", kVisible | bit::dismissed}, std::pair{"not visible", kReady}}) {
    SCOPED_TRACE(name);
    build_road("card");
    start_displaying();
    clock.advance(5'000ms);
    ASSERT_EQ(ports->waiting("heartbeat"), 1u);
    ports->samples.push_back({.status = status});  // the sample of the pass the reply wakes
    ASSERT_TRUE(ports->answer("heartbeat", completed(nullptr)));
    clock.advance(0ms);
    EXPECT_TRUE(emitted("Display recorded."));
    EXPECT_FALSE(emitted("Display interrupted. Checking for the next eligible ad."));
    EXPECT_EQ(count("cancel"), 0u);
    EXPECT_EQ(ports->hides, 1);
    end_case();
  }
}

TEST_F(DisplayProofTest, AnotherStateEndsTheDisplayWithoutACancel) {
  build_road();
  ports->backend["heartbeat"] = always(state_reply("expired"));
  start_displaying();
  clock.advance(5'000ms);
  EXPECT_TRUE(emitted("Display ended."));
  EXPECT_EQ(event_data("Display ended."), (nlohmann::json{{"state", "expired"}}));
  EXPECT_EQ(ports->hides, 1);
  EXPECT_EQ(count("cancel"), 0u);
}

TEST_F(DisplayProofTest, InCardModeCompletionHidesAtOnce) {
  build_road("card");
  ports->backend["heartbeat"] = always(completed(300));
  start_displaying();
  clock.advance(5'000ms);
  EXPECT_TRUE(emitted("Display recorded."));
  EXPECT_TRUE(logged("display completed and recorded once"));
  EXPECT_EQ(ports->hides, 1);
  // Only the display interval governs the next "reserve": a minute after the show.
  clock.advance(55'000ms);
  EXPECT_EQ(sent_at("reserve"), (std::vector<std::uint64_t>{0, 60'000}));
  EXPECT_EQ(count("cancel"), 0u);
}

TEST_F(DisplayProofTest, InMenuModeTheLeaseKeepsThePlacementUpToTwoMinutes) {
  build_road();
  ports->backend["heartbeat"] = always(completed(300));  // counts as 120 s
  ports->backend["display_lease"] = always(std::unexpected(std::string("Service unavailable.")));
  start_displaying();
  clock.advance(5'000ms);
  EXPECT_TRUE(emitted("Display recorded."));
  EXPECT_EQ(event_data("Display recorded."), *completed(300));
  EXPECT_EQ(ports->hides, 0);
  clock.advance(119'999ms);
  // Renewed from 60 s after the completed heartbeat, and again 5 s after each error.
  const auto leases = sent_at("display_lease");
  ASSERT_FALSE(leases.empty());
  EXPECT_EQ(leases.front(), 65'000u);
  EXPECT_EQ(leases[1], 70'000u);
  EXPECT_EQ(payloads("display_lease").front(),
            (nlohmann::json{{"device_id", saved().device_id}, {"placement_id", kPlacementId}}));
  EXPECT_EQ(ports->hides, 0);
  clock.advance(1ms);  // 120,000 ms after the completed heartbeat's sending
  EXPECT_EQ(ports->hides, 1);
  EXPECT_EQ(count("cancel"), 0u);
}

TEST_F(DisplayProofTest, LeaseReplies) {
  struct Case {
    std::string name;
    nlohmann::json completed_lease;
    std::optional<ActionReply> lease_reply;
    std::uint64_t hidden_at;
  };
  const std::vector<Case> cases = {
      {"no lease: hidden on the next pass", nullptr, std::nullopt, 5'500},
      {"a fractional lease counts as none", 1.5, std::nullopt, 5'500},
      {"not authorized", 20, nlohmann::json{{"authorized", false}}, 15'000},
      {"authorized for 1 s", 20, nlohmann::json{{"authorized", true}, {"lease_seconds", 1}},
       16'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_road();
    ports->backend["heartbeat"] = always(completed(c.completed_lease));
    if (c.lease_reply) ports->backend["display_lease"] = always(*c.lease_reply);
    start_displaying();
    clock.advance(std::chrono::milliseconds(c.hidden_at - 1));
    EXPECT_EQ(ports->hides, 0);
    clock.advance(1ms);
    EXPECT_EQ(ports->hides, 1);
    EXPECT_EQ(count("cancel"), 0u);
    end_case();
  }
}

TEST_F(DisplayProofTest, ANewShowReplacesTheHeldPlacementWithoutHiding) {
  build_road();
  // The first renewal goes at 57 s and is left waiting (it would time out at 61.5 s).
  ports->backend["heartbeat"] = always(completed(104));
  start_displaying();
  ports->backend["reserve"] = always(nlohmann::json{{"placement", placement()}});
  clock.advance(59'999ms);
  EXPECT_EQ(ports->waiting("display_lease"), 1u);
  EXPECT_EQ(ports->shows.size(), 1u);
  clock.advance(1ms);  // the display interval has passed: reserved, prepared, shown
  EXPECT_EQ(ports->shows.size(), 2u);
  EXPECT_EQ(ports->hides, 0);
  EXPECT_EQ(ports->waiting("display_lease"), 0u);  // the renewal was aborted
}

// The next placement given up while its creative is still being prepared (the person went idle)
// has nothing on the screen yet: the held strip stays there and its lease goes on being renewed.
TEST_F(DisplayProofTest, APlacementGivenUpWhilePreparingLeavesTheHeldStrip) {
  build_road();
  // Held from the completed heartbeat at 5 s; renewed at 57 s, then every 60 s.
  ports->backend["heartbeat"] = always(completed(104));
  ports->backend["display_lease"] =
      always(nlohmann::json{{"authorized", true}, {"lease_seconds", 120}});
  start_displaying();
  ports->backend["reserve"] = always(
      nlohmann::json{{"placement", placement("9c5b94b1-35ad-49bb-b118-8e8fc24abf80")}});
  ports->hold_prepare = true;
  clock.advance(60'000ms);  // the display interval has passed: reserved, being prepared
  ASSERT_EQ(count("reserve"), 2u);
  ASSERT_EQ(count("display_lease"), 1u);

  ports->steady.status = kVisible & ~native::NativeStatus::recently_active;
  look_again();
  EXPECT_EQ(count("cancel"), 1u) << "the placement being prepared was given up";
  EXPECT_EQ(ports->hides, 0) << "the held strip stays";
  EXPECT_EQ(ports->shows.size(), 1u);

  clock.advance(57'000ms);
  EXPECT_EQ(sent_at("display_lease"), (std::vector<std::uint64_t>{57'000, 117'000}));
  EXPECT_EQ(ports->hides, 0);
}

// What ends the held strip: its running renewal is aborted and it is hidden, with no cancel
// (the display was recorded) and no back-off; nothing renews it afterwards.
TEST_F(DisplayProofTest, WhatEndsTheHeldStrip) {
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"dismissed", kVisible | bit::dismissed},
      {"the screen locked", kVisible & ~bit::unlocked},
      {"the slot cleared during the hold", kVisible & ~bit::menu_bar_available},
  };
  for (const auto& [name, status] : cases) {
    SCOPED_TRACE(name);
    build_road();
    ports->backend["heartbeat"] = always(completed(120));  // held from 5 s, renewed at 65 s
    start_displaying();
    clock.advance(65'000ms);
    ASSERT_EQ(ports->waiting("display_lease"), 1u);
    ASSERT_EQ(ports->hides, 0);

    ports->steady.status = status;
    look_again();
    EXPECT_EQ(ports->hides, 1);
    EXPECT_EQ(ports->waiting("display_lease"), 0u) << "the renewal was aborted";
    clock.advance(120'000ms);
    EXPECT_EQ(count("display_lease"), 1u);
    EXPECT_EQ(count("cancel"), 0u);
    end_case();
  }
}

TEST_F(DisplayProofTest, QuitLeavesTheDisplayWithoutACancel) {
  build_road();
  start_displaying();
  clock.advance(5'000ms);
  choose(native::ControlAction::quit, native::NativeSignal::quit);
  EXPECT_TRUE(ended);
  EXPECT_EQ(app->exit_status(), 0);
  EXPECT_EQ(count("cancel"), 0u);
}

}  // namespace
}  // namespace orvane::delivery::testing
