// "reserve" and its replies, and the placement's way to the screen up to "displaying".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/delivery/tests/road_fixture.h"

namespace orvane::delivery::testing {
namespace {

using namespace std::chrono_literals;

// Uses RoadTest unchanged.
class ReservationTest : public RoadTest {};

// A reserve reply without a placement shows its reason, then the waiting message, and sets the
// wait before the next reserve. retry_after 0 gives 1 s; 86,400 s is held to one hour. Absent,
// negative, fractional or text values give 60 s, and a non-text reason becomes "no_inventory".
TEST_F(ReservationTest, NoPlacementWaitsAsTheReplySays) {
  struct Case {
    std::string name;
    nlohmann::json reply;
    std::uint64_t next_reserve_ms;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"retry_after 0", {{"reason", "daily_limit"}, {"retry_after", 0}}, 1'000, "daily_limit"},
      {"absent", nlohmann::json::object(), 60'000, "no_inventory"},
      {"a day", {{"retry_after", 86'400}}, 3'600'000, "no_inventory"},
      {"negative", {{"retry_after", -5}}, 60'000, "no_inventory"},
      {"fractional", {{"retry_after", 1.5}}, 60'000, "no_inventory"},
      {"text", {{"retry_after", "5"}, {"reason", 7}}, 60'000, "no_inventory"},
      {"placement null", {{"placement", nullptr}, {"retry_after", 2}}, 2'000, "no_inventory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_enabled();
    ports->backend["reserve"] = always(c.reply);
    start();
    EXPECT_EQ(ports->messages(),
              (std::vector<std::string>{c.reason, "waiting for the next server check"}));
    // One millisecond early there is still one reserve; at the exact wait the second goes out.
    clock.advance(std::chrono::milliseconds(c.next_reserve_ms - 1));
    EXPECT_EQ(count("reserve"), 1u);
    clock.advance(1ms);
    ASSERT_EQ(count("reserve"), 2u);
    // The default style is "menu", so the payload carries that mode with the device id and
    // offer_flow_version 1.
    EXPECT_EQ(payloads("reserve").front(),
              nlohmann::json::parse(R"({"device_id": ")" + saved().device_id +
                                    R"(", "mode": "menu", "offer_flow_version": 1})"));
    end_case();
  }
}

// 250 two-byte characters make 500 bytes. Both the shown message and the log line keep the first
// 200 characters, which is 400 bytes, so no character is split.
TEST_F(ReservationTest, ALongReasonIsCutBeforeItIsShownOrLogged) {
  build_enabled();
  std::string long_reason;
  for (int i = 0; i < 250; ++i) long_reason += "\xC3\xA9";  // é
  ports->backend["reserve"] = always(nlohmann::json{{"reason", long_reason}});
  start();
  const std::string cut = long_reason.substr(0, 400);  // 200 scalars of two bytes
  EXPECT_EQ(ports->messages().front(), cut);
  EXPECT_TRUE(logged("engine waiting: " + cut));
}

// Error replies are shown but not logged as waiting. Retries back off 2 s and then 4 s, so
// reserves go out at 0, 2,000 and 6,000 ms.
TEST_F(ReservationTest, OtherErrorsAreShownAndBackOff) {
  build_enabled();
  ports->backend["reserve"] = always(std::unexpected(std::string("Service unavailable.")));
  start();
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"Service unavailable.",
                                                         "waiting for the next server check"}));
  clock.advance(6'000ms);  // 2 s, then 4 s
  EXPECT_EQ(sent_at("reserve"), (std::vector<std::uint64_t>{0, 2'000, 6'000}));
  EXPECT_FALSE(logged("engine waiting: Service unavailable."));
}

// A policy_required refusal for the current generation sets the review flag and shows the policy
// wait. If a pause changed the generation while the request was out, the refusal is discarded as
// stale and the flag stays clear.
TEST_F(ReservationTest, PolicyRefusalWaitsForReviewUnlessItIsStale) {
  build_enabled();
  start();  // "reserve" waits for its answer
  ASSERT_TRUE(ports->answer("reserve", std::unexpected(std::string("policy_required"))));
  clock.advance(0ms);
  EXPECT_TRUE(state->policy_review.with([](bool& flag) { return flag; }));
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"waiting for policy review"}));
  end_case();

  build_enabled();
  start();
  state->delivery_generation.pause_step();  // paused while the request was out
  ASSERT_TRUE(ports->answer("reserve", std::unexpected(std::string("policy_required"))));
  clock.advance(0ms);
  EXPECT_FALSE(state->policy_review.with([](bool& flag) { return flag; }));
  EXPECT_TRUE(logged("stale policy refusal discarded"));
  EXPECT_EQ(ports->messages(), (std::vector<std::string>{"waiting for the next server check"}));
}

// The saved style changes to "menu" before a card placement arrives. It is cancelled by device id
// and placement id before any preparation, show or hide.
TEST_F(ReservationTest, APlacementForAnotherModeIsCancelledOnArrival) {
  build_road("card");
  ports->backend.erase("reserve");
  start();
  state->saved.with([](shell::Saved& saved) { saved.preferences.mode = "menu"; });
  ASSERT_TRUE(ports->answer("reserve", nlohmann::json{{"placement", placement()}}));
  clock.advance(0ms);
  EXPECT_EQ(payloads("cancel"), (std::vector<nlohmann::json>{{{"device_id", saved().device_id},
                                                              {"placement_id", kPlacementId}}}));
  EXPECT_EQ(ports->preparations, 0);
  EXPECT_TRUE(ports->shows.empty());
  EXPECT_EQ(ports->hides, 0);
}

// The shown placement carries the card flag and the current generation, and last_ad_shown_at_ms is
// set. "begin" sends the eligibility sample, with visible true from the steady status.
TEST_F(ReservationTest, APreparedPlacementIsShownAndBegunWithTheSample) {
  build_road("card");
  ports->steady.status = kVisible;
  start();
  ASSERT_EQ(ports->shows.size(), 1u);
  EXPECT_EQ(ports->shows[0].placement, kPlacementId);
  EXPECT_TRUE(ports->shows[0].card);
  EXPECT_EQ(ports->shows[0].generation, state->delivery_generation.read());
  EXPECT_NE(saved().last_ad_shown_at_ms, 0u);
  ASSERT_EQ(count("begin"), 1u);
  EXPECT_EQ(payloads("begin")[0], (nlohmann::json{{"device_id", saved().device_id},
                                                  {"placement_id", kPlacementId},
                                                  {"eligibility",
                                                   {{"awake", true},
                                                    {"unlocked", true},
                                                    {"recently_active", true},
                                                    {"visible", true},
                                                    {"quiet", false}}}}));
}

// Visibility has until 3,000 ms after the show. Becoming visible at 2,900 ms and re-reading
// signals sends "begin"; otherwise the placement is cancelled and hidden at 3,000 ms.
TEST_F(ReservationTest, VisibilityMustComeWithinThreeSecondsOfTheShow) {
  for (const bool visible_in_time : {true, false}) {
    SCOPED_TRACE(visible_in_time ? "visible at 2,900 ms" : "not visible by 3,000 ms");
    build_road();
    start();
    ASSERT_EQ(ports->shows.size(), 1u);
    clock.advance(2'900ms);
    if (visible_in_time) {
      ports->steady.status = kVisible;
      look_again();
    }
    clock.advance(100ms);
    EXPECT_EQ(count("begin"), visible_in_time ? 1u : 0u);
    EXPECT_EQ(count("cancel"), visible_in_time ? 0u : 1u);
    EXPECT_EQ(ports->hides, visible_in_time ? 0 : 1);
    end_case();
  }
}

TEST_F(ReservationTest, TheEvidenceDuringBeginMustBeContinuous) {
  // The evidence pass at 500 ms delays the next one by poll_ms. A gap of 2,500 ms keeps "begin"
  // waiting, while 2,501 ms abandons it, cancels and ends the waiting request.
  for (const auto& [poll_ms, abandoned] : {std::pair{2'500, false}, std::pair{2'501, true}}) {
    SCOPED_TRACE(poll_ms);
    build_road();
    ports->steady.status = kVisible;
    start();  // "begin" sent at 0 and left waiting
    ASSERT_EQ(count("begin"), 1u);
    ports->next_poll_delay = std::chrono::milliseconds(poll_ms);  // the pass at 500 ms
    clock.advance(500ms + std::chrono::milliseconds(poll_ms));
    EXPECT_EQ(count("cancel"), abandoned ? 1u : 0u);
    EXPECT_EQ(ports->waiting("begin"), abandoned ? 0u : 1u);  // an abandoned request ends
    end_case();
  }
}

// "begin" must answer "displaying" before 10,000 ms. At 9,999 ms the placement is visible and
// heartbeats start. At 10,000 ms, or with completed, pending or an error, it is cancelled and
// hidden.
TEST_F(ReservationTest, BeginMustAnswerDisplayingWithinTenSeconds) {
  struct Case {
    std::string name;
    ActionReply reply;
    std::chrono::milliseconds after;
    bool displaying;
  };
  const std::vector<Case> cases = {
      {"displaying at 9,999 ms", state_reply("displaying"), 9'999ms, true},
      {"displaying at 10,000 ms", state_reply("displaying"), 10'000ms, false},
      {"completed", state_reply("completed"), 0ms, false},
      {"pending", state_reply("pending"), 0ms, false},
      {"an error", std::unexpected(std::string("Service unavailable.")), 0ms, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_road();
    ports->steady.status = kVisible;
    ports->backend["begin"] = always(c.reply);
    ports->backend_delay["begin"] = c.after;
    start();
    // Covers the longest delay, so each reply has arrived or timed out by now.
    clock.advance(10'000ms);
    EXPECT_EQ(emitted("Sponsored placement is visible."), c.displaying);
    EXPECT_EQ(logged("native placement visible; independent heartbeats started"), c.displaying);
    EXPECT_EQ(count("cancel"), c.displaying ? 0u : 1u);
    EXPECT_EQ(ports->hides, c.displaying ? 0 : 1);
    end_case();
  }
}

// Nothing was shown, so a failed preparation cancels without hiding and shows only the waiting
// message.
TEST_F(ReservationTest, AFailedPreparationIsCancelledWithoutAHide) {
  build_road();
  ports->prepare_error = "Invalid image.";
  start();
  EXPECT_EQ(count("cancel"), 1u);
  EXPECT_TRUE(ports->shows.empty());
  EXPECT_EQ(ports->hides, 0);
  EXPECT_TRUE(ports->messages() == std::vector<std::string>{"waiting for the next server check"});
}

// A refused show is cancelled. With nothing held it hides and retries after 2 s. With a completed
// strip held, the next placement comes at 60,000 ms, its refusal hides nothing, the lease hold
// goes on, and the retry comes at 62,000 ms.
TEST_F(ReservationTest, ARefusedShowIsCancelledAndBacksOffHidingOnlyWithoutAHeldStrip) {
  struct Case {
    std::string name;
    bool strip_held;
    int hides;
    std::vector<std::uint64_t> reserves;
  };
  const std::vector<Case> cases = {
      {"nothing held", false, 1, {0, 2'000}},
      // The strip completed at 5,000 ms; the next placement comes when the interval has passed.
      {"a completed strip held", true, 0, {0, 60'000, 62'000}},
  };
  constexpr auto kNextId = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_road();
    if (c.strip_held) {
      ports->backend["heartbeat"] =
          always(nlohmann::json{{"state", "completed"}, {"display_lease_seconds", 104}});
      start_displaying();
      ports->backend["reserve"] = first_then(nlohmann::json{{"placement", placement(kNextId)}},
                                             nlohmann::json{{"retry_after", 3'600}});
      // Stops 1 ms short of the 60,000 ms interval so the refusal can be armed before the next
      // reserve.
      clock.advance(59'999ms);
      ASSERT_EQ(ports->waiting("display_lease"), 1u);
    }
    ports->show_result = false;
    if (c.strip_held) {
      clock.advance(1ms);
    } else {
      start();
    }
    EXPECT_EQ(ports->shows.size(), c.strip_held ? 2u : 1u);
    EXPECT_EQ(count("cancel"), 1u);
    EXPECT_EQ(ports->hides, c.hides);
    EXPECT_EQ(ports->waiting("display_lease"), c.strip_held ? 1u : 0u);  // the hold goes on
    EXPECT_EQ(count("begin"), c.strip_held ? 1u : 0u);
    clock.advance(2'000ms);
    EXPECT_EQ(sent_at("reserve"), c.reserves);
    end_case();
  }
}

// hold_prepare keeps the preparation pending. A pause ends that task, cancels the placement, and
// leaves no show and no image made.
TEST_F(ReservationTest, APauseAbortsThePreparationAndCancels) {
  build_road();
  ports->hold_prepare = true;
  start();
  ASSERT_EQ(ports->preparations, 1);
  choose(native::ControlAction::pause, native::NativeSignal::pause);
  EXPECT_EQ(ports->preparations_ended, 1);  // the task really stopped
  EXPECT_EQ(count("cancel"), 1u);
  EXPECT_TRUE(ports->shows.empty());
  EXPECT_EQ(ports->images_made, 0);
}

}  // namespace
}  // namespace orvane::delivery::testing
