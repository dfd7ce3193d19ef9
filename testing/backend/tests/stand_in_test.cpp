// The stand-in's own rules where the native tests lean on them being the hosted service's.
#include "testing/backend/stand_in.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::test_backend {
namespace {

constexpr std::string_view kRefreshGrant = "/auth/v1/token?grant_type=refresh_token";

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = StandIn::start();
    ASSERT_TRUE(started) << started.error();
    backend_ = std::move(*started);
  }

  // The status and body of a refresh-token grant.
  std::pair<int, nlohmann::json> grant(const std::string& refresh_token) {
    auto reply =
        backend_->post(kRefreshGrant, nlohmann::json{{"refresh_token", refresh_token}}.dump());
    EXPECT_TRUE(reply) << reply.error();
    if (!reply) return {0, nullptr};
    return {reply->status, nlohmann::json::parse(reply->body)};
  }

  std::unique_ptr<StandIn> backend_;
};

TEST_F(StandInTest, AUsedRefreshTokenIsForgivenOnlyAsTheHostedServiceForgivesIt) {
  struct Case {
    std::string name;
    int rotations;  // before the first token is presented again
    std::int64_t seconds_later;
    std::optional<std::int64_t> reuse_interval;  // none unless a test sets one
    int status;
  };
  const std::vector<Case> cases = {
      // Its exchange's reply was lost: the current pair's refresh token comes back.
      {"the parent of the current token, however late", 1, 3600, std::nullopt, 200},
      {"an older token, without a reuse interval", 2, 0, std::nullopt, 400},
      {"an older token within the reuse interval", 2, 10, 10, 200},
      {"an older token after it", 2, 11, 10, 400},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(backend_->reset());
    ASSERT_TRUE(backend_->set_clock(1'900'000'000));  // still, so that intervals are exact
    ASSERT_TRUE(backend_->set_refresh_reuse_interval(c.reuse_interval));
    auto session = backend_->create_session();
    ASSERT_TRUE(session) << session.error();
    std::vector<std::string> chain = {session->refresh_token};
    for (int i = 0; i < c.rotations; ++i) {
      auto [status, body] = grant(chain.back());
      ASSERT_EQ(status, 200) << c.name;
      chain.push_back(body["refresh_token"]);
    }
    ASSERT_TRUE(backend_->advance_clock(c.seconds_later));

    auto [status, body] = grant(chain.front());
    EXPECT_EQ(status, c.status) << c.name;
    if (c.status == 200) {
      bool current_again = body["refresh_token"] == chain.back();
      EXPECT_EQ(current_again, c.rotations == 1) << c.name;
      continue;
    }
    EXPECT_EQ(body["error_code"], "refresh_token_already_used") << c.name;
    // The session is over: its current refresh token and its access token are refused.
    EXPECT_EQ(grant(chain.back()).first, 403) << c.name;
    auto action = backend_->post("/functions/v1/api", R"({"action": "me"})", session->access_token);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->status, 401) << c.name;
  }
}

}  // namespace
}  // namespace orvane::test_backend
