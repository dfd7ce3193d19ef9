// The token refresh against the stand-in's refresh-token grant.
#include "desktop/account/session_refresh.h"

#include <boost/asio/cancellation_signal.hpp>

#include "desktop/account/epoch_seconds.h"
#include "desktop/account/session_store.h"
#include "desktop/account/session_text.h"
#include "desktop/account/tests/account_fixture.h"

namespace orvane::account {
namespace {

using test_backend::kTokenRoute;
using testing::AccountTest;
using testing::start;
using RefreshResult = std::expected<SessionStamp, std::string>;

class RefreshTest : public AccountTest {
 protected:
  // Runs `refresh_session` to completion. `rejected` is a token-and-generation stamp the caller
  // reports as refused by the service.
  RefreshResult refresh(std::optional<SessionStamp> rejected = std::nullopt) {
    return finish(start(executor(), refresh_session(state_, std::move(rejected))));
  }
  // Queues a single reply for the next request on the token route.
  void queue_token_reply(int status, nlohmann::json body) {
    ASSERT_TRUE(
        backend_->queue_fault({{"route", kTokenRoute}, {"status", status}, {"body", body}}));
  }
};

TEST_F(RefreshTest, HandsOutTheCachedTokenUntilAMinuteIsLeft) {
  // With 61 s left the token is still handed out as it is. At exactly 60 s it is exchanged, so the
  // one-minute margin is inclusive.
  Session session = sign_in(61);
  // Generation 7 is what `sign_in` leaves in the cache. An exchange keeps the generation; only a
  // change of session moves it.
  EXPECT_EQ(refresh(), (SessionStamp{session.access_token, 7}));
  EXPECT_EQ(exchanges(), 0u);

  manual_clock_.advance(std::chrono::seconds(1));  // now exactly 60 s left
  auto renewed = refresh();
  ASSERT_TRUE(renewed) << renewed.error();
  EXPECT_NE(renewed->access_token, session.access_token);
  EXPECT_EQ(renewed->generation, 7u);
  EXPECT_EQ(exchanges(), 1u);

  // The new pair is current and saved before it is handed out.
  SessionCache now = cache();
  ASSERT_TRUE(now.session);
  EXPECT_EQ(now.session->access_token, renewed->access_token);
  EXPECT_NE(now.session->refresh_token, session.refresh_token);
  // The new expiry is the manual clock's now plus the grant's 3600 s lifetime.
  EXPECT_EQ(now.session->expires_at, now_epoch_seconds(clock()) + 3600);
  EXPECT_EQ(now.session->project_url, backend_->base_url());
  EXPECT_EQ(now.generation, 7u);
  // The Keychain write succeeded, so nothing is left pending.
  EXPECT_FALSE(now.pending_save);
  EXPECT_EQ(keychain_session(), now.session);

  // The stand-in saw the key and no bearer, and nothing but the refresh token was sent.
  auto log = backend_->log(kTokenRoute);
  ASSERT_TRUE(log && log->size() == 1u);
  EXPECT_EQ((*log)[0]["apikey"], "ok");
  EXPECT_EQ((*log)[0]["bearer"], false);
  EXPECT_EQ((*log)[0]["grant_type"], "refresh_token");
}

TEST_F(RefreshTest, ReadsTheLifetimeAndTokensOfTheGrant) {
  // Tokens of exactly `kMaxTokenBytes` are accepted; one byte more is rejected.
  const std::string ok(kMaxTokenBytes, 'a');
  // Observed lifetimes: 0 stays 0 and 604800 is capped at 86400. A string, a fraction, a negative
  // value and a missing field each end at 3600. Empty, oversized, non-string or missing tokens,
  // and a non-object reply, give the incomplete-credentials text.
  struct Case {
    nlohmann::json reply;
    std::optional<std::uint64_t> lifetime;  // none: the incomplete-credentials text
  } cases[] = {
      {{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 0}}, 0},
      {{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 604800}}, 86400},
      {{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", "3600"}}, 3600},
      {{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 3600.5}}, 3600},
      {{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", -5}}, 3600},
      {{{"access_token", "a"}, {"refresh_token", "r"}}, 3600},
      {{{"access_token", ok}, {"refresh_token", ok}, {"expires_in", 120}}, 120},
      {{{"access_token", ok + "a"}, {"refresh_token", "r"}}, std::nullopt},
      {{{"access_token", ""}, {"refresh_token", "r"}}, std::nullopt},
      {{{"access_token", "a"}, {"refresh_token", 5}}, std::nullopt},
      {{{"access_token", "a"}}, std::nullopt},
      {nlohmann::json::array({"a", "r"}), std::nullopt},
  };
  // 10 s left is inside the margin, so the first case exchanges.
  sign_in(10);
  for (const Case& c : cases) {
    SessionCache before = cache();
    queue_token_reply(200, c.reply);
    auto result = refresh();
    if (!c.lifetime) {
      EXPECT_EQ(result, std::unexpected(std::string(kIncompleteCredentials))) << c.reply;
      // A rejected grant leaves the cached session untouched.
      EXPECT_EQ(cache().session, before.session);
      continue;
    }
    ASSERT_TRUE(result) << c.reply << ": " << result.error();
    EXPECT_EQ(result->access_token, c.reply["access_token"].get<std::string>());
    EXPECT_EQ(cache().session->expires_at, now_epoch_seconds(clock()) + *c.lifetime) << c.reply;
    // Expired again (or nearly), so the next case exchanges too.
    auto expired = cache();
    // Zeroing the expiry forces the next case to exchange as well.
    expired.session->expires_at = 0;
    set_cache(expired);
  }
}

TEST_F(RefreshTest, RefusedGrantsEndTheSessionsUseOtherFailuresDoNot) {
  // 400, 401 and 403 are refusals: they give the invalid-session code and pause and hide delivery.
  // Other statuses give the service-unavailable text. A bad or oversized 200 body, or a dropped
  // connection, gives the generic failure.
  struct Case {
    nlohmann::json fault;
    std::string_view text;
    bool stops_delivery;
  } cases[] = {
      {{{"status", 400}, {"body", {{"error_code", "refresh_token_not_found"}}}},
       kInvalidSessionCode,
       true},
      {{{"status", 401}, {"body", {{"error_code", "bad_jwt"}}}}, kInvalidSessionCode, true},
      {{{"status", 403}, {"body", {{"error_code", "session_not_found"}}}},
       kInvalidSessionCode,
       true},
      {{{"status", 402}, {"body", nlohmann::json::object()}}, kSignInServiceUnavailable, false},
      {{{"status", 500}, {"body", nlohmann::json::object()}}, kSignInServiceUnavailable, false},
      {{{"status", 302},
        {"headers", {{"location", "/auth/v1/token?grant_type=refresh_token"}}},
        {"body_text", ""}},
       kSignInServiceUnavailable,
       false},
      {{{"status", 200}, {"body_text", "{\"access_token\": "}}, shell::kGenericFailure, false},
      {{{"status", 200}, {"body_text", ""}}, shell::kGenericFailure, false},
      {{{"status", 200}, {"body_bytes", http::kAuthReplyCap + 1}}, shell::kGenericFailure, false},
      {{{"drop", true}}, shell::kGenericFailure, false},
  };
  Session session = sign_in(10);
  for (const Case& c : cases) {
    // Counters are read before each case so each case checks only its own pause and hide.
    int pauses = pauses_, hides = hides_;
    auto fault = c.fault;
    fault["route"] = kTokenRoute;
    ASSERT_TRUE(backend_->queue_fault(fault));
    EXPECT_EQ(refresh(), std::unexpected(std::string(c.text))) << c.fault;
    EXPECT_EQ(pauses_ - pauses, c.stops_delivery ? 1 : 0) << c.fault;
    EXPECT_EQ(hides_ - hides, c.stops_delivery ? 1 : 0) << c.fault;
    // The session stays, in memory and in the Keychain: signing out clears it.
    EXPECT_EQ(cache().session, session) << c.fault;
    EXPECT_EQ(keychain_session(), session);
  }
  // One logged request per case shows that the 302 redirect was not followed with a second
  // request.
  EXPECT_EQ(backend_->log(kTokenRoute)->size(), std::size(cases)) << "a 3xx is not followed";
}

TEST_F(RefreshTest, ARejectedTokenIsExchangedOnceAndOnlyForItsOwnSession) {
  Session session = sign_in();
  SessionStamp first{session.access_token, 7};
  // A stamp for the current token forces an exchange even though the token is far from expiry.
  auto renewed = refresh(first);
  ASSERT_TRUE(renewed) << renewed.error();
  EXPECT_EQ(exchanges(), 1u);

  // Someone else already replaced the rejected token: the newer one, without an exchange.
  EXPECT_EQ(refresh(first), renewed);
  EXPECT_EQ(exchanges(), 1u);

  // A token from before a sign-in of another account.
  EXPECT_EQ(refresh(SessionStamp{renewed->access_token, 6}),
            std::unexpected(std::string(kSessionChanged)));
  // An empty cache at generation 8: a stamp with a matching generation still has no session to
  // refresh, and a call with no stamp asks for a sign-in.
  set_cache({std::nullopt, 8, false});
  EXPECT_EQ(refresh(SessionStamp{renewed->access_token, 8}),
            std::unexpected(std::string(kSessionChanged)));
  EXPECT_EQ(refresh(), std::unexpected(std::string(kSignInToContinue)));
  EXPECT_EQ(exchanges(), 1u);
}

TEST_F(RefreshTest, AKeychainLockedOrAbsentAtStartUpIsReadAgainOnceItAnswers) {
  struct Case {
    secrets::Status failure;
    std::string_view text;
  } cases[] = {
      {secrets::Status::locked, kKeychainLocked},
      // No keyring on the bus yet: every token request reads again until one answers.
      {secrets::Status::absent, kNoKeyringService},
  };
  for (const Case& c : cases) {
    Session session = sign_in();
    // No cached session and `keychain_read_failed` set: every refresh reads the Keychain first.
    // The session found keeps generation 0.
    build_state(std::nullopt, 0,
                [](shell::AppStateInit& init) { init.keychain_read_failed = true; });
    keychain_->fail_reads(c.failure);
    EXPECT_EQ(refresh(), std::unexpected(std::string(c.text)));
    // A second call reads again and fails again, so the flag stays set until a read answers.
    EXPECT_EQ(refresh(), std::unexpected(std::string(c.text)));
    EXPECT_TRUE(state_->keychain_read_failed);

    keychain_->fail_reads(std::nullopt);
    EXPECT_EQ(refresh(), (SessionStamp{session.access_token, 0}));
    EXPECT_FALSE(state_->keychain_read_failed);
    EXPECT_EQ(cache().session, session);
  }

  // Read again and found nothing: the question is settled.
  build_state(std::nullopt, 0, [](shell::AppStateInit& init) { init.keychain_read_failed = true; });
  // With no item in the Keychain, the successful read settles the question: the flag clears and
  // the result is a sign-in request.
  keychain_->put_bytes(std::nullopt);
  EXPECT_EQ(refresh(), std::unexpected(std::string(kSignInToContinue)));
  EXPECT_FALSE(state_->keychain_read_failed);
}

TEST_F(RefreshTest, ANewPairThatCouldNotBeSavedIsSavedBeforeItIsHandedOut) {
  Session session = sign_in(10);
  keychain_->fail_writes(secrets::Status::locked);
  // The exchange succeeded but saving failed. The new pair is cached with `pending_save` set,
  // while the Keychain still holds the old one.
  EXPECT_EQ(refresh(), std::unexpected(std::string(kKeychainSaveFailed)));
  SessionCache pending = cache();
  EXPECT_TRUE(pending.pending_save);
  EXPECT_NE(pending.session->access_token, session.access_token);
  EXPECT_EQ(keychain_session(), session);

  // While the Keychain cannot be written, nothing is handed out.
  EXPECT_EQ(refresh(), std::unexpected(std::string(kKeychainSaveFailed)));

  keychain_->fail_writes(std::nullopt);
  EXPECT_EQ(refresh(), (SessionStamp{pending.session->access_token, 7}));
  EXPECT_EQ(keychain_session(), pending.session);
  EXPECT_FALSE(cache().pending_save);
  EXPECT_EQ(exchanges(), 1u);
}

TEST_F(RefreshTest, ACallerAbandonedMidExchangeStillLeavesTheNewSessionSaved) {
  Session session = sign_in(10);
  ASSERT_TRUE(backend_->queue_fault({{"route", kTokenRoute}, {"hold", true}}));
  asio::cancellation_signal cancel;
  // The caller is started with its own cancellation slot so it can be abandoned while its exchange
  // is held.
  auto abandoned = start(executor(), refresh_session(state_, std::nullopt), cancel.slot());
  ASSERT_TRUE(run_until_logged(kTokenRoute, "held"));
  cancel.emit(asio::cancellation_type::terminal);
  ASSERT_TRUE(run_until([&] { return abandoned.done(); }));

  ASSERT_TRUE(backend_->release_held());
  // The exchange carries on after its caller is gone, so waiting for the new token to reach the
  // Keychain ends.
  ASSERT_TRUE(run_until([&] {
    auto saved = keychain_session();
    return saved && saved->access_token != session.access_token;
  }));
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_EQ(cache().session, keychain_session());
  EXPECT_FALSE(cache().pending_save);

  // The next caller gets the saved pair without another exchange.
  EXPECT_EQ(refresh(), (SessionStamp{keychain_session()->access_token, 7}));
  EXPECT_EQ(exchanges(), 1u);
}

}  // namespace
}  // namespace orvane::account
