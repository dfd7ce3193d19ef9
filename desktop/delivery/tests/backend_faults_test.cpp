// The delivery engine's requests when the backend misbehaves: for each request kind, the
// stand-in takes the request and drops the connection, leaves it unanswered past its time-out,
// answers 503, or answers a cut-off or non-JSON body. In every case the person sees a display
// go on or end with its usual texts, the service counts nothing twice, and the session and
// delivery survive to record the next display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/delivery/tests/end_to_end_fixture.h"

namespace orvane::delivery::e2e {
namespace {

enum class Kind { reserve, begin, heartbeat, display_lease, cancel };

struct FaultCase {
  Kind kind;
  std::string fault;  // commit_then_drop, hang, 503, truncated, not_json
};

std::string action_of(Kind kind) {
  switch (kind) {
    case Kind::reserve: return "reserve";
    case Kind::begin: return "begin";
    case Kind::heartbeat: return "heartbeat";
    case Kind::display_lease: return "display_lease";
    case Kind::cancel: return "cancel";
  }
  return "";
}

json fault_for(const FaultCase& c) {
  json fault = {{"route", test_backend::kActionRoute}, {"action", action_of(c.kind)}};
  if (c.fault == "503") {
    fault["status"] = 503;
    fault["body"] = {{"error", "unavailable"}};
  } else if (c.fault == "not_json") {
    fault["bad_body"] = true;
  } else {
    fault[c.fault] = true;
  }
  return fault;
}

std::string case_name(const ::testing::TestParamInfo<FaultCase>& info) {
  return action_of(info.param.kind) + "_" + info.param.fault;
}

std::vector<FaultCase> all_cases() {
  std::vector<FaultCase> cases;
  for (Kind kind : {Kind::reserve, Kind::begin, Kind::heartbeat, Kind::display_lease,
                    Kind::cancel}) {
    for (const char* fault : {"commit_then_drop", "hang", "503", "truncated", "not_json"}) {
      cases.push_back({kind, fault});
    }
  }
  return cases;
}

class BackendFaultsTest : public EndToEndTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // Every line of the application's log that holds `text`.
  std::size_t log_count(std::string_view text) {
    std::size_t count = 0;
    for (const auto& line : state_->log.lines()) count += line.find(text) != std::string::npos;
    return count;
  }
};

TEST_P(BackendFaultsTest, TheDisplayGoesOnOrEndsCleanlyAndNothingIsCountedTwice) {
  const FaultCase& c = GetParam();
  const std::string action = action_of(c.kind);
  if (c.kind == Kind::display_lease) {
    // In the menu bar a completed display stays for its lease, renewed halfway through.
    state_->saved.with([](shell::Saved& s) { s.preferences.mode = "menu"; });
    ASSERT_TRUE(backend_->script_display(
        {.completed_at_sequence = 1, .display_lease_seconds = 10, .lease_seconds = 0}));
  }
  // The fault takes the first request of its kind; for heartbeats, the completing third one.
  if (c.kind != Kind::heartbeat) {
    ASSERT_TRUE(backend_->queue_fault(fault_for(c)));
  }
  start_engine();
  if (c.kind == Kind::heartbeat) {
    run_to(11'000);
    ASSERT_EQ(payloads("heartbeat").size(), 2u);
    ASSERT_TRUE(backend_->queue_fault(fault_for(c)));
  }
  if (c.kind == Kind::cancel) {
    run_to(6'000);  // a heartbeat went out; the screen locks and the display is cancelled
    system_->post(system::Event::screen_locked);
    run_for(5s);
    system_->post(system::Event::screen_unlocked);
  }
  // Long enough for every time-out and back-off and for the next display to be recorded.
  run_to(150'000);

  const auto messages = engine_messages();
  std::string seen;
  for (const auto& m : messages) seen += "\n  " + m;
  SCOPED_TRACE("the person saw:" + seen);

  // The stand-in received each request the engine made once: nothing was sent again behind
  // the engine's back.
  for (const char* kind : {"reserve", "begin", "heartbeat", "display_lease", "cancel"}) {
    EXPECT_EQ(payloads(kind).size(), static_cast<std::size_t>(ports_->calls(kind))) << kind;
  }
  // What the service recorded: no cancel after a completion, heartbeats in order (the same
  // sequence again only after an uncertain reply), one "begin" per placement.
  auto displays = backend_->displays();
  ASSERT_TRUE(displays) << displays.error();
  std::size_t recorded = 0;
  for (const auto& display : *displays) {
    SCOPED_TRACE(display.dump());
    EXPECT_FALSE(display["cancelled_after_completion"].get<bool>());
    EXPECT_LE(display["begun"].get<int>(), 1);
    std::uint64_t last = 0;
    for (const auto& sequence : display["sequences"]) {
      EXPECT_TRUE(sequence == last || sequence == last + 1);
      last = sequence;
    }
    recorded += display["recorded"].get<bool>();
  }
  // Every display the application logged as recorded was recorded by the service, once; at
  // most one more that the service recorded is one whose reply never reached the application.
  const std::size_t logged_recorded = log_count("display completed and recorded once");
  EXPECT_LE(logged_recorded, recorded);
  EXPECT_LE(recorded, logged_recorded + 1);
  // The session and delivery survive: a display was recorded after the fault, and nobody was
  // asked to sign in again.
  EXPECT_GE(logged_recorded, 1u);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Display recorded."),
            static_cast<std::ptrdiff_t>(logged_recorded));
  for (const auto& m : messages) {
    EXPECT_NE(m, "Sign in to continue.");
    EXPECT_NE(m, "invalid_session");
    EXPECT_NE(m, "Ads paused.");
  }
  EXPECT_TRUE(shell::DeliveryGeneration::is_enabled(state_->delivery_generation.read()));
  // The row of the fault table: what the service recorded and the first texts the person saw.
  std::string first_seen;
  for (std::size_t i = 0; i < messages.size() && i < 3; ++i) first_seen += " | " + messages[i];
  std::printf("[fault] %s x %s: displays recorded %zu, by the application %zu%s\n",
              action.c_str(), c.fault.c_str(), recorded, logged_recorded, first_seen.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndFault, BackendFaultsTest, ::testing::ValuesIn(all_cases()),
                         case_name);

}  // namespace
}  // namespace orvane::delivery::e2e
