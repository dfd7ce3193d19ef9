// A verification beside token refreshes and factor lists on four worker threads (run under
// the thread sanitizer too): the session lock keeps the session whole.
#include <vector>

#include "desktop/account/epoch_seconds.h"
#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/factor_commands.h"
#include "desktop/account/factors/factor_verify.h"
#include "desktop/account/session_refresh.h"
#include "desktop/account/tests/account_fixture.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using testing::AccountWorkersTest;
using testing::Awaited;
using testing::start;

using FactorRaceTest = AccountWorkersTest;
using RefreshResult = std::expected<SessionStamp, std::string>;

// A refresh that rejects whatever token is cached when it starts, forcing an exchange unless
// another refresh renewed that token first.
asio::awaitable<RefreshResult> force_refresh(std::shared_ptr<shell::AppState> state) {
  SessionStamp current;
  {
    auto cache = co_await state->session_cache.lock();
    current = {cache->session->access_token, cache->generation};
  }
  co_return co_await refresh_session(state, std::move(current));
}

TEST_F(FactorRaceTest, AVerificationBesideRefreshesAndListsLeavesOneWholeUpgradedSession) {
  ASSERT_TRUE(backend_->set_clock(static_cast<std::int64_t>(now_epoch_seconds(clock()))));
  sign_in();
  auto factor = backend_->add_factor(server_session_.user_id, "Phone");
  ASSERT_TRUE(factor) << factor.error();
  auto challenge = finish(start(executor(), mfa_challenge(state_, *factor)));
  ASSERT_TRUE(challenge) << challenge.error();
  auto code = backend_->factor_code(*factor);
  ASSERT_TRUE(code);

  std::vector<Awaited<CommandResult>> lists;
  std::vector<Awaited<RefreshResult>> refreshes;
  std::optional<Awaited<CommandResult>> verifying;
  for (int i = 0; i < 6; ++i) {
    lists.push_back(start(executor(), mfa_list(state_)));
    refreshes.push_back(start(executor(), force_refresh(state_)));
    if (i == 2) {
      verifying = start(executor(), mfa_verify(state_, {*factor, (*challenge)["id"], *code}));
    }
  }
  EXPECT_EQ(finish(*verifying), CommandResult(nlohmann::json{{"verified", true}}));
  for (auto& list : lists) {
    auto listed = finish(list);
    if (!listed) {
      EXPECT_EQ(listed.error(), kSessionChanged);
    }
  }
  for (auto& refresh : refreshes) {
    auto renewed = finish(refresh);
    EXPECT_TRUE(renewed) << renewed.error();
  }

  SessionCache now = cache();
  ASSERT_TRUE(now.session);
  EXPECT_EQ(now.generation, 7u);
  EXPECT_FALSE(now.pending_save);
  EXPECT_EQ(keychain_session(), now.session);
  auto claims = parse_token_claims(now.session->access_token);
  ASSERT_TRUE(claims);
  EXPECT_EQ((*claims)["aal"], "aal2");
  EXPECT_EQ((*claims)["session_id"], server_session_.session_id);
  // The session's refresh token still works: nothing was sent twice.
  auto renewed = finish(start(executor(), force_refresh(state_)));
  EXPECT_TRUE(renewed) << renewed.error();
  EXPECT_GE(exchanges(), 2u);
}

}  // namespace
}  // namespace orvane::account
