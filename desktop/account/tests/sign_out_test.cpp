// sign_out and retry_sign_out through the command table, against the stand-in backend, with the
// real pause, the main-thread hide on the headless native layer and the Keychain in memory, on
// the manual clock. A pass waits with one sleep during a request (its time-out) and two during
// a pause (the pause and the pass's deadline), which is how the tests know where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "desktop/account/account_commands.h"
#include "desktop/account/session_refresh.h"
#include "desktop/account/session_revocation.h"
#include "desktop/account/sign_out.h"
#include "desktop/account/tests/command_fixture.h"
#include "platform/shell/command_table.h"
#include "platform/shell/state_registry.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using shell::CommandResult;
using test_backend::kLogoutRoute;
using test_backend::kTokenRoute;
using testing::AccountCommandTest;
using testing::failure;

CommandResult status_text(std::string_view text) { return nlohmann::json(std::string(text)); }

class SignOutTest : public AccountCommandTest {
 protected:
  void TearDown() override {
    // A background pass must not outlive the fixture's clock.
    if (state_) {
      EXPECT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }))
          << "a background pass is still running";
    }
    AccountCommandTest::TearDown();
  }

  // Requests to `route` that have ended, in order.
  std::vector<nlohmann::json> ended(std::string_view route) {
    std::vector<nlohmann::json> done;
    auto entries = backend_->log(route);
    EXPECT_TRUE(entries) << entries.error();
    if (!entries) return done;
    for (const auto& entry : *entries) {
      const std::string outcome = entry.value("outcome", "");
      if (outcome != "pending" && outcome != "held" && outcome != "hung") done.push_back(entry);
    }
    return done;
  }
  std::vector<int> logout_statuses() {
    std::vector<int> statuses;
    for (const auto& entry : ended(kLogoutRoute)) statuses.push_back(entry.value("status", 0));
    return statuses;
  }

  // Once `logouts` sign-out requests have ended and the pass pauses, lets the pause run out.
  void end_pause_after(std::size_t logouts, runtime::Duration pause) {
    ASSERT_TRUE(run_until([&] {
      return ended(kLogoutRoute).size() == logouts && manual_clock_.pending_sleeps() == 2;
    })) << "no pause after request "
        << logouts;
    manual_clock_.advance(pause - 1ms);
    EXPECT_EQ(ended(kLogoutRoute).size(), logouts) << "the pause ended early";
    manual_clock_.advance(1ms);
  }

  void queue_logout_faults(std::initializer_list<nlohmann::json> faults) {
    for (nlohmann::json fault : faults) {
      fault["route"] = kLogoutRoute;
      ASSERT_TRUE(backend_->queue_fault(fault));
    }
  }

  RevocationList queued() {
    return state_->revocation_queue->list.with([](const RevocationList& l) { return l; });
  }
  std::vector<PendingRevocation> pending() {
    RevocationList list = queued();
    return {list.pending.begin(), list.pending.end()};
  }
  void set_queued(std::vector<PendingRevocation> entries) {
    state_->revocation_queue->list.with(
        [&](RevocationList& l) { l.pending.assign(entries.begin(), entries.end()); });
  }
  // A server session's tokens, as a queued revocation.
  PendingRevocation server_session() {
    auto tokens = backend_->create_session();
    EXPECT_TRUE(tokens) << (tokens ? "" : tokens.error());
    return tokens ? PendingRevocation{tokens->access_token, tokens->refresh_token}
                  : PendingRevocation{};
  }
};

const nlohmann::json kDrop = {{"drop", true}};
const nlohmann::json kRejected = {{"status", 401}, {"body", {{"error_code", "bad_jwt"}}}};

TEST_F(SignOutTest, UntrustedCallerChangesNothing) {
  Session session = sign_in();
  url_ = "https://example.com/";
  for (const char* name : {"sign_out", "retry_sign_out"}) {
    EXPECT_EQ(call(name), failure("Untrusted window.")) << name;
  }
  EXPECT_EQ(cache().session, session);
  EXPECT_TRUE(keychain_session());
  EXPECT_TRUE(backend_->log().value().empty());
}

TEST_F(SignOutTest, NobodySignedInStillPausesAndDeletesTheItem) {
  build_state(std::nullopt);
  keychain_->put_bytes("left over");
  ASSERT_TRUE(state_->delivery_generation.conditional_enable(state_->delivery_generation.read()));
  EXPECT_EQ(call("sign_out"), status_text("nothing_to_revoke"));
  EXPECT_FALSE(keychain_->bytes());
  EXPECT_EQ(cache().generation, 8u);
  EXPECT_FALSE(state_->delivery_generation.read() & 1);
  EXPECT_TRUE(ended(kLogoutRoute).empty());
}

TEST_F(SignOutTest, EndsEverythingLocallyAndTheServerConfirms) {
  sign_in();
  ASSERT_TRUE(state_->delivery_generation.conditional_enable(state_->delivery_generation.read()));
  state_->saved.with([](shell::Saved& saved) { saved.preferences.enabled = true; });
  *state_->pending_offer.lock() = nlohmann::json{{"placement", "p"}};
  auto [cancel, cancelled] = runtime::one_shot<bool>();
  *state_->pending_google.lock() = shell::PendingGoogleSignIn{"flow", std::move(cancel)};
  state_->keychain_read_failed.store(true);
  auto google = testing::start(executor(), cancelled.receive());

  EXPECT_EQ(call("sign_out"), status_text("confirmed"));
  SessionCache after = cache();
  EXPECT_FALSE(after.session);
  EXPECT_EQ(after.generation, 8u);
  EXPECT_FALSE(keychain_->bytes());
  EXPECT_FALSE(*state_->pending_offer.lock());
  EXPECT_FALSE(*state_->pending_google.lock());
  EXPECT_EQ(finish(google), runtime::Received<bool>(true));
  EXPECT_FALSE(state_->keychain_read_failed.load());
  EXPECT_FALSE(state_->delivery_generation.read() & 1);
  EXPECT_FALSE(state_->saved.with([](shell::Saved& saved) { return saved.preferences.enabled; }));
  EXPECT_EQ(logout_statuses(), std::vector<int>{204});
  EXPECT_EQ(ended(kLogoutRoute)[0].value("scope", ""), "local");
  EXPECT_TRUE(queued().pending.empty());
}

TEST_F(SignOutTest, RejectedTokenIsRefreshedAndTheNewOneRevokedAfterThePause) {
  sign_in();
  queue_logout_faults({kRejected});
  auto answer = start_call("sign_out");
  end_pause_after(1, 500ms);
  EXPECT_EQ(answer_of(answer), status_text("confirmed"));
  EXPECT_EQ(logout_statuses(), (std::vector<int>{401, 204}));
  EXPECT_EQ(exchanges(), 1u);
}

TEST_F(SignOutTest, SessionTheServiceNoLongerKnowsCountsAsRevoked) {
  struct Case {
    int status;
    nlohmann::json body;
  };
  for (const Case& c : {Case{400, {{"error_code", "refresh_token_not_found"}}},
                        Case{403, {{"code", "session_not_found"}}},
                        Case{422, {{"error_code", 422}, {"code", "session_not_found"}}}}) {
    SCOPED_TRACE(c.body.dump());
    ASSERT_TRUE(backend_->reset());
    sign_in();
    queue_logout_faults({kRejected});
    ASSERT_TRUE(
        backend_->queue_fault({{"route", kTokenRoute}, {"status", c.status}, {"body", c.body}}));
    EXPECT_EQ(call("sign_out"), status_text("confirmed"));
    EXPECT_EQ(ended(kLogoutRoute).size(), 1u);
  }
}

// Each case scripts the first sign-out request (and the refresh it may lead to); whatever comes
// next is the stand-in's own answer, which revokes the session.
TEST_F(SignOutTest, AnswersAreRetriedOrGivenUpAsTheirKindSays) {
  struct Case {
    const char* name;
    nlohmann::json logout;
    nlohmann::json refresh;  // null: no refresh is scripted
    bool retried;            // another attempt after the pause, else given up at once
  };
  const nlohmann::json none;
  const Case cases[] = {
      {"too many requests", {{"status", 429}}, none, true},
      {"server error", {{"status", 503}}, none, true},
      {"other status", {{"status", 400}}, none, false},
      {"refresh reply unreadable", kRejected, {{"status", 200}, {"body_text", "not json"}}, true},
      {"refresh reply without tokens", kRejected, {{"status", 200}, {"body", {{"a", 1}}}}, true},
      {"refresh reply too large", kRejected, {{"status", 200}, {"body_bytes", 65'537}}, true},
      {"refresh server error", kRejected, {{"status", 500}}, true},
      {"refresh refused otherwise",
       kRejected,
       {{"status", 400}, {"body", {{"error_code", "refresh_token_already_used"}}}},
       false},
      {"refresh answered 404", kRejected, {{"status", 404}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(backend_->reset());
    sign_in();
    queue_logout_faults({c.logout});
    if (!c.refresh.is_null()) {
      nlohmann::json refresh = c.refresh;
      refresh["route"] = kTokenRoute;
      ASSERT_TRUE(backend_->queue_fault(refresh));
    }
    auto answer = start_call("sign_out");
    if (c.retried) {
      end_pause_after(1, 500ms);
      EXPECT_EQ(answer_of(answer), status_text("confirmed"));
      EXPECT_EQ(ended(kLogoutRoute).size(), 2u);
    } else {
      EXPECT_EQ(answer_of(answer), status_text("unconfirmed"));
      // The background pass then revokes it.
      EXPECT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
      EXPECT_EQ(logout_statuses().back(), 204);
    }
    EXPECT_EQ(exchanges(), 0u);
  }
}

TEST_F(SignOutTest, SecondRefusalAfterARefreshFailsWithoutAnotherRefresh) {
  sign_in();
  queue_logout_faults({kRejected, kRejected});
  auto answer = start_call("sign_out");
  end_pause_after(1, 500ms);
  EXPECT_EQ(answer_of(answer), status_text("unconfirmed"));
  EXPECT_EQ(exchanges(), 1u);
  // The background pass goes on with the renewed pair, which the server still knows.
  EXPECT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
  EXPECT_EQ(logout_statuses(), (std::vector<int>{401, 401, 204}));
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_TRUE(queued().pending.empty());
}

TEST_F(SignOutTest, UnreachableServerKeepsTheRevocationForOneBackgroundPass) {
  Session session = sign_in();
  queue_logout_faults({kDrop, kDrop, kDrop, kDrop, kDrop, kDrop, kDrop});
  auto answer = start_call("sign_out");
  end_pause_after(1, 500ms);
  end_pause_after(2, 500ms);
  EXPECT_EQ(answer_of(answer), status_text("unconfirmed"));
  EXPECT_FALSE(cache().session);
  EXPECT_TRUE(state_->revocation_queue->retry_scheduled.load());
  // The background pass: four attempts, three seconds apart.
  end_pause_after(4, 3s);
  end_pause_after(5, 3s);
  end_pause_after(6, 3s);
  ASSERT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
  EXPECT_EQ(ended(kLogoutRoute).size(), 7u);
  EXPECT_EQ(pending(),
            std::vector<PendingRevocation>({{session.access_token, session.refresh_token}}));
  // Back online, the next retry confirms it.
  EXPECT_EQ(call("retry_sign_out"), status_text("confirmed"));
  EXPECT_EQ(logout_statuses().back(), 204);
  EXPECT_EQ(call("retry_sign_out"), status_text("nothing_to_revoke"));
}

TEST_F(SignOutTest, FourthSignOutDropsTheOldestAndLeavesEveryPassUnconfirmed) {
  Session session = sign_in();
  // Unknown to the server: refused, then its refresh token is not found.
  set_queued({{"a.b.c", "oldest"}, {"d.e.f", "middle"}, {"g.h.i", "newest"}});
  EXPECT_EQ(call("sign_out"), status_text("unconfirmed"));
  // The dropped oldest was never sent; the rest were done with.
  EXPECT_EQ(logout_statuses(), (std::vector<int>{204, 403, 403}));
  auto refreshes = ended(kTokenRoute);
  EXPECT_EQ(refreshes.size(), 2u);
  EXPECT_TRUE(queued().pending.empty());
  EXPECT_TRUE(queued().dropped);
  ASSERT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
  EXPECT_EQ(call("retry_sign_out"), status_text("unconfirmed"));
}

TEST_F(SignOutTest, RetryWhileAPassRunsAnswersAtOnceAndLeavesItToTheBackground) {
  build_state(std::nullopt);
  set_queued({server_session()});
  auto permit = state_->revocation_queue->pass_permit.try_lock();
  ASSERT_TRUE(permit);
  EXPECT_EQ(call("retry_sign_out"), status_text("unconfirmed"));
  EXPECT_TRUE(state_->revocation_queue->retry_scheduled.load());
  EXPECT_EQ(call("retry_sign_out"), status_text("unconfirmed"));  // no second background pass
  EXPECT_TRUE(ended(kLogoutRoute).empty());
  permit.reset();
  ASSERT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
  EXPECT_EQ(logout_statuses(), std::vector<int>{204});
  EXPECT_TRUE(queued().pending.empty());
}

TEST_F(SignOutTest, PassOutOfTimeRequeuesTheUntriedInTheirOldOrder) {
  build_state(std::nullopt);
  const std::vector<PendingRevocation> entries{server_session(), server_session(),
                                               server_session()};
  set_queued(entries);
  nlohmann::json hang = {{"hang", true}};
  queue_logout_faults({hang, hang, hang, hang});
  auto pass = testing::start(
      executor(),
      server_sign_out(state_->revocation_queue,
                      {state_->backend_client, state_->backend_base, state_->publishable_key},
                      manual_clock_, kImmediateRevocation));
  auto hung_then_time_out = [&](std::size_t count, runtime::Duration limit) {
    ASSERT_TRUE(run_until([&] {
      auto entries = backend_->log(kLogoutRoute);
      return entries && entries->size() == count &&
             entries->back().value("outcome", "") == "hung" && manual_clock_.pending_sleeps() == 1;
    })) << "request "
        << count << " did not hang";
    manual_clock_.advance(limit);
    ASSERT_TRUE(run_until([&] { return ended(kLogoutRoute).size() == count; }));
  };
  // The newest: three attempts of 5 s with two pauses; then 4 s are left for the next.
  hung_then_time_out(1, 5s);
  end_pause_after(1, 500ms);
  hung_then_time_out(2, 5s);
  end_pause_after(2, 500ms);
  hung_then_time_out(3, 5s);
  hung_then_time_out(4, 4s);
  EXPECT_EQ(finish(pass), RevocationStatus::unconfirmed);
  EXPECT_EQ(ended(kLogoutRoute).size(), 4u);
  EXPECT_EQ(pending(), entries);
}

TEST_F(SignOutTest, KeychainFailureIsTheAnswerEvenWhenTheServerConfirmed) {
  sign_in();
  keychain_->fail_removals(secrets::Status::locked);
  EXPECT_EQ(call("sign_out"), failure(kKeychainNotCleared));
  EXPECT_FALSE(cache().session);
  EXPECT_TRUE(keychain_->bytes());
  EXPECT_EQ(logout_statuses(), std::vector<int>{204});
  // A later sign-out tries the deletion again.
  keychain_->fail_removals(std::nullopt);
  EXPECT_EQ(call("sign_out"), status_text("nothing_to_revoke"));
  EXPECT_FALSE(keychain_->bytes());
}

// On real workers: a sign-out and two retries at once share the queue and its one pass.
class SignOutWorkersTest : public SignOutTest {
 protected:
  bool on_workers() const override { return true; }
};

TEST_F(SignOutWorkersTest, ConcurrentSignOutAndRetriesRevokeOnce) {
  sign_in();
  std::vector<std::shared_ptr<std::vector<CommandResult>>> answers{
      start_call("sign_out"), start_call("retry_sign_out"), start_call("retry_sign_out")};
  const std::vector<CommandResult> allowed{status_text("nothing_to_revoke"),
                                           status_text("confirmed"), status_text("unconfirmed")};
  for (const auto& answer : answers) {
    CommandResult result = answer_of(answer);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), result), allowed.end());
  }
  ASSERT_TRUE(run_until([&] { return !state_->revocation_queue->retry_scheduled.load(); }));
  EXPECT_EQ(logout_statuses(), std::vector<int>{204});
  EXPECT_TRUE(pending().empty());
  EXPECT_FALSE(cache().session);
}

// Start-up could not read the Keychain, and the item is still there when the person signs out.
// A refresh that gets the session lock as soon as the sign-out lets go of it must find nobody
// signed in, not read the item back. The test holds the sign-out at its next step (emptying the
// payment-link store), so the refresh runs in exactly that gap.
TEST_F(SignOutWorkersTest, ARefreshJustAfterTheSessionIsTakenDoesNotReadTheItemBack) {
  sign_in();
  build_state(std::nullopt, 7, [](shell::AppStateInit& init) { init.keychain_read_failed = true; });
  ASSERT_TRUE(keychain_->bytes());

  std::shared_ptr<std::vector<CommandResult>> signed_out;
  std::optional<std::expected<SessionStamp, std::string>> refreshed;
  {
    auto links = state_->payment_link_store.lock();
    signed_out = start_call("sign_out");
    ASSERT_TRUE(run_until([&] {
      auto held = state_->session_cache.try_lock();
      return held && (*held)->generation == 8;
    })) << "the sign-out did not take the session";
    auto refresh = testing::start(executor(), refresh_session(state_, std::nullopt));
    ASSERT_TRUE(run_until([&] { return refresh.done(); }));
    ASSERT_FALSE(refresh.threw());
    refreshed = refresh.value();
  }
  EXPECT_EQ(refreshed, std::unexpected(std::string(kSignInToContinue)));
  EXPECT_EQ(answer_of(signed_out), status_text("nothing_to_revoke"));
  EXPECT_FALSE(cache().session);
  EXPECT_EQ(cache().generation, 8u);
  EXPECT_FALSE(keychain_->bytes());
  EXPECT_EQ(exchanges(), 0u);
}

}  // namespace
}  // namespace orvane::account
