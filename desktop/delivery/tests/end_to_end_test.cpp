// Whole displays against the stand-in backend (end_to_end_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/delivery/tests/end_to_end_fixture.h"

namespace orvane::delivery::e2e {
namespace {

const json kFullSample = {{"awake", true},
                          {"quiet", false},
                          {"recently_active", true},
                          {"unlocked", true},
                          {"visible", true}};

TEST_F(EndToEndTest, ReservesShowsBeginsProvesAndRecordsADisplayThenWaitsForTheInterval) {
  start_engine();
  const std::string device = device_id();
  ASSERT_EQ(
      payloads("reserve"),
      (std::vector<json>{{{"device_id", device}, {"mode", "card"}, {"offer_flow_version", 1}}}));
  // The next reservation finds nothing, so that the run ends quietly.
  ASSERT_TRUE(backend_->queue_action_reply("reserve", 200, {{"reason", "no_inventory"}}));

  // The stand-in's first creative, its image downloaded from the stand-in's storage, decoded
  // by ArtDecoder and shown at once.
  const auto* shown = card_creative();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->headline, "Fresh coffee, roasted this week");
  ASSERT_NE(shown->image, nullptr);
  EXPECT_EQ(shown->image->width, 144);
  EXPECT_EQ(payloads("begin").size(), 0u) << "not before the card has settled";

  // Settled by the next pass: "begin" with the pass's sample, answered "displaying".
  run_to(500);
  const auto begun = payloads("begin");
  ASSERT_EQ(begun.size(), 1u);
  const json placement_id = begun[0]["placement_id"];
  ASSERT_NE(card_creative(), nullptr);
  EXPECT_EQ(placement_id, card_creative()->placement);
  EXPECT_EQ(
      begun[0],
      (json{{"device_id", device}, {"eligibility", kFullSample}, {"placement_id", placement_id}}));
  EXPECT_TRUE(logged("native placement visible; independent heartbeats started"));
  ASSERT_EQ(engine_messages(), std::vector<std::string>{"Sponsored placement is visible."});

  // Heartbeats every 5 s from the "begin"; the stand-in completes the display at sequence 3.
  run_to(15'500);
  const auto beats = payloads("heartbeat");
  ASSERT_EQ(beats.size(), 3u);
  for (std::uint64_t i = 0; i < beats.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(beats[i], (json{{"device_id", device},
                              {"elapsed_ms", 5'000 * (i + 1)},
                              {"eligibility", kFullSample},
                              {"placement_id", placement_id},
                              {"sequence", i + 1}}));
  }
  EXPECT_TRUE(logged("display completed and recorded once"));
  EXPECT_EQ(engine_messages(),
            (std::vector<std::string>{"Sponsored placement is visible.", "Display recorded.",
                                      "waiting for the selected display interval"}));
  EXPECT_FALSE(card_shown()) << "a completed card is hidden";

  // The next reservation once the display interval has passed: 1 minute from the show at 0 ms.
  run_to(59'500);
  EXPECT_EQ(payloads("reserve").size(), 1u);
  run_to(60'000);
  EXPECT_EQ(payloads("reserve").size(), 2u);
  // Its reason, then the wait for the next check that it set.
  EXPECT_EQ(engine_messages(),
            (std::vector<std::string>{"Sponsored placement is visible.", "Display recorded.",
                                      "waiting for the selected display interval", "no_inventory",
                                      "waiting for the next server check"}));
  EXPECT_TRUE(payloads("cancel").empty());
  EXPECT_TRUE(payloads("display_lease").empty());
}

TEST_F(EndToEndTest, AFailedHeartbeatIsResentAndALockInterruptsTheDisplayWithACancel) {
  ASSERT_TRUE(backend_->queue_action_reply("heartbeat", 503, {{"error", "unavailable"}}));
  start_engine();
  run_to(500);
  ASSERT_EQ(payloads("begin").size(), 1u);
  const json placement_id = payloads("begin")[0]["placement_id"];

  // The first heartbeat fails and goes again 500 ms later, the same.
  run_to(6'000);
  auto beats = payloads("heartbeat");
  ASSERT_EQ(beats.size(), 2u);
  EXPECT_EQ(beats[0], beats[1]);
  EXPECT_EQ(beats[1]["sequence"], 1);
  EXPECT_EQ(beats[1]["elapsed_ms"], 5'000);
  EXPECT_TRUE(logged("heartbeat response uncertain; retrying the same sequence"));

  // Locking the screen interrupts the display: "cancel" for the placement, the card hidden.
  ASSERT_TRUE(payloads("cancel").empty());
  system_->post(system::Event::screen_locked);
  run_for(kPass);
  const std::string device = device_id();
  EXPECT_EQ(payloads("cancel"),
            (std::vector<json>{{{"device_id", device}, {"placement_id", placement_id}}}));
  EXPECT_FALSE(card_shown());
  EXPECT_TRUE(logged("display verification interrupted; fresh evidence required"));
  EXPECT_EQ(engine_messages(),
            (std::vector<std::string>{"Sponsored placement is visible.",
                                      "Display interrupted. Checking for the next eligible ad.",
                                      "screen is locked; ads will resume after unlocking"}));
  EXPECT_EQ(payloads("heartbeat").size(), 2u);
}

TEST_F(EndToEndTest, InTheMenuBarACompletedDisplayStaysForItsLeaseAndGoesWhenARenewalGrantsNone) {
  state_->saved.with([](shell::Saved& s) { s.preferences.mode = "menu"; });
  ASSERT_TRUE(backend_->script_display(
      {.completed_at_sequence = 1, .display_lease_seconds = 10, .lease_seconds = 0}));
  start_engine();
  ASSERT_TRUE(strip_shown());
  EXPECT_EQ(payloads("reserve")[0]["mode"], "menu");

  // Completed by the first heartbeat, sent at 5,500 ms: held for 10 s, renewed after 5.
  run_to(10'000);
  EXPECT_EQ(payloads("heartbeat").size(), 1u);
  EXPECT_TRUE(strip_shown());
  EXPECT_TRUE(payloads("display_lease").empty());

  // The renewal grants nothing more: the placement goes, without a "cancel".
  run_to(10'500);
  const auto leases = payloads("display_lease");
  ASSERT_EQ(leases.size(), 1u);
  const std::string device = device_id();
  EXPECT_EQ(leases[0], (json{{"device_id", device},
                             {"placement_id", payloads("begin").at(0).at("placement_id")}}));
  EXPECT_FALSE(strip_shown());
  EXPECT_TRUE(payloads("cancel").empty());
}

}  // namespace
}  // namespace orvane::delivery::e2e
