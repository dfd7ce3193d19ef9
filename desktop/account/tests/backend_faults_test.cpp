// The refresh grant and the sign-out revocation when the backend misbehaves: the stand-in
// takes the request and drops the connection, leaves it unanswered past the time-out, answers
// 503, or answers a cut-off or non-JSON body. Through the commands, on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/account/session_refresh.h"
#include "desktop/account/session_revocation.h"
#include "desktop/account/tests/command_fixture.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using shell::CommandResult;
using test_backend::kLogoutRoute;
using test_backend::kTokenRoute;
using testing::AccountCommandTest;
using testing::failure;

struct Fault {
  std::string name;
  nlohmann::json fault;
  bool committed;            // the stand-in did the request's work before it failed
  std::string_view refresh;  // what the call that needed a refresh answers
  std::size_t logouts;       // sign-out requests until one is confirmed
};

// A sign-out's reply has no body, so a cut-off or non-JSON one is a 2xx like any other.
const std::vector<Fault> kFaults = {
    {"commit_then_drop", {{"commit_then_drop", true}}, true, shell::kGenericFailure, 2},
    {"hang", {{"hang", true}}, false, shell::kGenericFailure, 2},
    {"status_503",
     {{"status", 503}, {"body", {{"error", "unavailable"}}}},
     false,
     kSignInServiceUnavailable,
     2},
    {"truncated", {{"truncated", true}}, true, shell::kGenericFailure, 1},
    {"not_json", {{"bad_body", true}}, true, shell::kGenericFailure, 1},
};

class FaultTest : public AccountCommandTest {
 protected:
  // Runs `name` with a fault queued for `route`; a hung request is left to its time-out.
  CommandResult call_with_fault(std::string_view route, const Fault& f, const std::string& name,
                                nlohmann::json args = nlohmann::json::object()) {
    nlohmann::json fault = f.fault;
    fault["route"] = route;
    EXPECT_TRUE(backend_->queue_fault(fault));
    auto answer = start_call(name, std::move(args));
    if (fault.contains("hang")) {
      EXPECT_TRUE(run_until_logged(route, "hung"));
      manual_clock_.advance(15s);
    }
    return answer_of(answer);
  }
  std::size_t requests(std::string_view route) {
    auto entries = backend_->log(route);
    EXPECT_TRUE(entries) << entries.error();
    return entries ? entries->size() : 0;
  }
  CommandResult me() { return call("api_call", {{"action", "me"}, {"payload", nullptr}}); }
};

// The refresh grant, with and without the service's reuse interval: the call that needed it
// fails with its text; the session stays, unpaused, and the next call refreshes it.
struct RefreshCase {
  Fault fault;
  std::optional<std::int64_t> reuse_interval;
};

class RefreshFaultTest : public FaultTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshFaultTest, TheCallFailsTheSessionStaysAndTheNextCallRefreshesIt) {
  const RefreshCase& c = GetParam();
  ASSERT_TRUE(backend_->set_refresh_reuse_interval(c.reuse_interval));
  Session session = sign_in(10);  // within the refresh margin: the next call exchanges first
  EXPECT_EQ(call_with_fault(kTokenRoute, c.fault, "api_call",
                            {{"action", "me"}, {"payload", nullptr}}),
            failure(c.fault.refresh));
  EXPECT_EQ(exchanges(), c.fault.committed ? 1u : 0u);
  EXPECT_EQ(cache().session, session) << "the pair the client never read is not invented";
  EXPECT_EQ(pauses_, 0);
  EXPECT_TRUE(engine_messages().empty());

  ASSERT_TRUE(me());
  EXPECT_EQ(requests(kTokenRoute), 2u) << "each refresh sent once";
  Session renewed = cache().session.value_or(Session{});
  EXPECT_NE(renewed.refresh_token, session.refresh_token);
  EXPECT_EQ(keychain_session(), renewed);
  // And on from there: the renewed pair is the session's current one.
  manual_clock_.advance(1h);
  ASSERT_TRUE(me());
  EXPECT_EQ(pauses_, 0);
}

std::vector<RefreshCase> refresh_cases() {
  std::vector<RefreshCase> cases;
  for (const Fault& f : kFaults) {
    cases.push_back({f, std::nullopt});
    cases.push_back({f, 10});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFault, RefreshFaultTest, ::testing::ValuesIn(refresh_cases()),
                         [](const auto& info) {
                           return info.param.fault.name +
                                  (info.param.reuse_interval ? "_reuse_interval" : "_strict");
                         });

// The sign-out revocation: signed out here at once whatever happens, and the server session
// ends; a revocation whose reply was lost is confirmed by the retry after the pass's pause,
// which the service answers as a session it no longer knows.
class SignOutFaultTest : public FaultTest, public ::testing::WithParamInterface<Fault> {
 protected:
  void TearDown() override {
    if (state_) {
      EXPECT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
    }
    FaultTest::TearDown();
  }
  // Moves the clock only while the pass waits on it, until the answer comes: through a hung
  // request's time-out once the stand-in holds the request, and through the pause after each
  // failed attempt. The limit only ends a hang.
  CommandResult sign_out_through_pauses() {
    nlohmann::json fault = GetParam().fault;
    fault["route"] = kLogoutRoute;
    EXPECT_TRUE(backend_->queue_fault(fault));
    auto answer = start_call("sign_out");
    std::size_t timed_out = 0;
    auto waits_for = [&](runtime::Duration span) {
      return manual_clock_.sleeps_until(manual_clock_.now() + span);
    };
    auto hung_request_waits = [&] {
      return waits_for(kRequestLimit) && hung(kLogoutRoute) > timed_out;
    };
    while (answer->empty()) {
      const bool waiting = run_until(
          [&] {
            return !answer->empty() || waits_for(kImmediateRevocation.retry_pause) ||
                   hung_request_waits();
          },
          60s);
      if (!waiting || !answer->empty()) break;
      if (hung_request_waits()) {
        manual_clock_.advance(kRequestLimit);
        ++timed_out;
      } else {
        manual_clock_.advance(kImmediateRevocation.retry_pause);
      }
    }
    return answer_of(answer);
  }
  std::size_t hung(std::string_view route) {
    auto entries = backend_->log(route);
    if (!entries) return 0;
    return std::ranges::count_if(*entries,
                                 [](const auto& e) { return e.value("outcome", "") == "hung"; });
  }
  static constexpr runtime::Duration kRequestLimit = 5s;  // a revocation request's own limit
};

TEST_P(SignOutFaultTest, SignedOutAtOnceAndTheServerSessionEnds) {
  Session session = sign_in();
  const CommandResult answer = sign_out_through_pauses();
  EXPECT_EQ(answer, nlohmann::json("confirmed"));
  EXPECT_FALSE(cache().session);
  EXPECT_FALSE(keychain_->bytes());
  EXPECT_TRUE(state_->revocation_queue->list.with(
      [](const RevocationList& l) { return l.pending.empty(); }));
  auto refresh = backend_->post("/auth/v1/token?grant_type=refresh_token",
                                nlohmann::json{{"refresh_token", session.refresh_token}}.dump());
  ASSERT_TRUE(refresh) << refresh.error();
  EXPECT_EQ(refresh->status, 403) << "the server session has ended";
  EXPECT_EQ(requests(kLogoutRoute), GetParam().logouts) << "a failed attempt is retried once";
  EXPECT_EQ(exchanges(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, SignOutFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvane::account
