// What the workspace gets from api_call when the server side of the session is lost: the
// session revoked behind the application's back, or the reply of a refresh lost after the
// stand-in committed it. Against the stand-in, which refuses and forgives as the hosted service
// does, on the manual clock.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/account/tests/command_fixture.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using test_backend::kActionRoute;
using test_backend::kTokenRoute;
using testing::AccountCommandTest;
using testing::failure;

constexpr std::string_view kRefreshGrant = "/auth/v1/token?grant_type=refresh_token";
// What the workspace answers by asking the person to sign in again.
constexpr std::string_view kSessionEnded = "invalid_session";

class SessionLossTest : public AccountCommandTest {
 protected:
  CommandResult me() { return call("api_call", {{"action", "me"}, {"payload", nullptr}}); }

  std::vector<nlohmann::json> logged(std::string_view route) {
    auto entries = backend_->log(route);
    EXPECT_TRUE(entries) << entries.error();
    return entries ? entries->get<std::vector<nlohmann::json>>() : std::vector<nlohmann::json>{};
  }

  // Exchanges `refresh_token` as another client would; gives the new refresh token.
  std::string rotate_elsewhere(const std::string& refresh_token) {
    auto reply =
        backend_->post(kRefreshGrant, nlohmann::json{{"refresh_token", refresh_token}}.dump());
    EXPECT_TRUE(reply && reply->status == 200) << (reply ? reply->body : reply.error());
    if (!reply || reply->status != 200) return "";
    return nlohmann::json::parse(reply->body)["refresh_token"].get<std::string>();
  }
};

TEST_F(SessionLossTest, ARevokedSessionIsRefusedRefreshedOnceAndThenEnded) {
  struct Road {
    std::string name;
    std::function<void()> end;  // ends the signed-in session on the server
  };
  const std::vector<Road> roads = {
      {"revoked by the service",
       [&] { ASSERT_TRUE(backend_->revoke_session(server_session_.session_id)); }},
      {"signed out on another machine",
       [&] {
         auto reply =
             backend_->post("/auth/v1/logout?scope=local", "", server_session_.access_token);
         ASSERT_TRUE(reply && reply->status == 204);
       }},
      {"its refresh token reused elsewhere",
       [&] {
         rotate_elsewhere(rotate_elsewhere(server_session_.refresh_token));
         ASSERT_TRUE(backend_->advance_clock(11));  // past any reuse interval a test might set
         auto reply = backend_->post(
             kRefreshGrant,
             nlohmann::json{{"refresh_token", server_session_.refresh_token}}.dump());
         ASSERT_TRUE(reply && reply->status == 400);
       }},
  };
  for (const Road& road : roads) {
    Session session = sign_in();
    road.end();
    const std::size_t grants_before = logged(kTokenRoute).size();
    const int pauses = pauses_, hides = hides_;

    EXPECT_EQ(me(), failure(kSessionEnded)) << road.name;

    // The still unexpired token was refused, the refresh token exchanged once and refused too.
    auto actions = logged(kActionRoute);
    ASSERT_EQ(actions.size(), 1u) << road.name;
    EXPECT_EQ(actions[0]["status"], 401) << road.name;
    auto grants = logged(kTokenRoute);
    ASSERT_EQ(grants.size(), grants_before + 1) << road.name;
    EXPECT_GE(grants.back()["status"].get<int>(), 400) << road.name;
    EXPECT_EQ(grants.back()["exchanged"], false) << road.name;
    // Nothing more is shown under it; it stays stored until the person signs in or out.
    EXPECT_EQ(pauses_ - pauses, 1) << road.name;
    EXPECT_EQ(hides_ - hides, 1) << road.name;
    EXPECT_EQ(cache().session, session) << road.name;
    EXPECT_EQ(keychain_session(), session) << road.name;
    ASSERT_TRUE(backend_->reset());
  }
}

TEST_F(SessionLossTest, ARefreshWhoseReplyWasLostIsMadeGoodByTheNextOne) {
  Session session = sign_in(10);  // within the refresh margin: the next call exchanges first
  ASSERT_TRUE(backend_->queue_fault({{"route", kTokenRoute}, {"commit_then_drop", true}}));
  EXPECT_EQ(me(), failure(shell::kGenericFailure));
  EXPECT_TRUE(logged(kActionRoute).empty());
  EXPECT_EQ(exchanges(), 1u) << "the stand-in rotated the refresh token";
  // The client never saw the new pair: it keeps the one it has, now used on the server.
  EXPECT_EQ(cache().session, session);
  EXPECT_EQ(keychain_session(), session);

  // The next call sends the used token again; the service takes it back as the parent of the
  // pair it issued, and hands that pair's refresh token out once more.
  auto reply = me();
  ASSERT_TRUE(reply) << reply.error();
  auto grants = logged(kTokenRoute);
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_EQ(grants[1]["status"], 200);
  EXPECT_EQ(grants[1]["reused"], true);
  Session renewed = cache().session.value_or(Session{});
  EXPECT_NE(renewed.refresh_token, session.refresh_token);
  EXPECT_EQ(keychain_session(), renewed);
  EXPECT_EQ(pauses_, 0);
  EXPECT_EQ(hides_, 0);

  // From there the session goes on as any other.
  manual_clock_.advance(std::chrono::hours(1));
  reply = me();
  ASSERT_TRUE(reply) << reply.error();
  grants = logged(kTokenRoute);
  ASSERT_EQ(grants.size(), 3u);
  EXPECT_EQ(grants[2]["reused"], false);
  EXPECT_EQ(pauses_, 0);
}

}  // namespace
}  // namespace orvane::account
