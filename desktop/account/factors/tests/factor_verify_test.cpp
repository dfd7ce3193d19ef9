// mfa_verify and mfa_retry_persistence against the stand-in's TOTP factors on the manual clock:
// the checks before any request, the new tokens' checks, the confirmation attempts, the save
// and its pending road, and a verification whose command was abandoned.
#include "desktop/account/factors/factor_verify.h"

#include <boost/asio/cancellation_signal.hpp>

#include <vector>

#include "core/payment_links.h"
#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/factors/tests/factor_fixture.h"
#include "desktop/account/session_refresh.h"
#include "desktop/account/session_store.h"
#include "desktop/account/sign_in_texts.h"
#include "platform/runtime/base64.h"
#include "platform/url/url.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using test_backend::kActionRoute;
using test_backend::kUserRoute;
using testing::FactorTest;
using testing::failure;
using testing::start;

const CommandResult kVerified = nlohmann::json{{"verified", true}};
// An authenticator shows a new code every 30 seconds.
constexpr std::int64_t kCodeStepSeconds = 30;

class FactorVerifyTest : public FactorTest {
 protected:
  // A signed-in session with a factor and an open challenge on it.
  void SetUp() override {
    FactorTest::SetUp();
    if (HasFatalFailure()) return;
    session_ = sign_in();
    factor_ = add_factor();
    auto challenge = call("mfa_challenge", {{"factorId", factor_}});
    ASSERT_TRUE(challenge) << challenge.error();
    challenge_ = (*challenge)["id"];
    auto prepared = url::parse("https://checkout.stripe.com/c/pay");
    ASSERT_TRUE(prepared);
    state_->payment_link_store.lock()->push_back({*prepared, 7, 0});
  }

  nlohmann::json args(std::string code) {
    return {{"factorId", factor_}, {"challengeId", challenge_}, {"code", std::move(code)}};
  }
  std::string code() { return backend_->factor_code(factor_).value(); }
  std::string verify_path() { return "/auth/v1/factors/" + factor_ + "/verify"; }
  std::size_t links() { return state_->payment_link_store.lock()->size(); }

  // Until `ready` holds, moves the manual clock past each confirmation pause, and only once the
  // code waits on it; gives how far it moved (nothing when `ready` came without a pause).
  runtime::Duration advance_until(const std::function<bool()>& ready) {
    runtime::Duration moved{0};
    auto pausing = [&] {
      return manual_clock_.sleeps_until(manual_clock_.now() + kConfirmationPause);
    };
    while (!ready() && moved < std::chrono::seconds(5)) {
      if (!run_until([&] { return ready() || pausing(); }, std::chrono::seconds(60)) || ready()) {
        break;
      }
      manual_clock_.advance(kConfirmationPause);
      moved += kConfirmationPause;
    }
    return moved;
  }

  // Nothing of the session, the Keychain or the payment links changed.
  void expect_untouched() {
    SessionCache now = cache();
    EXPECT_EQ(now.session, session_);
    EXPECT_EQ(now.generation, 7u);
    EXPECT_FALSE(now.pending_save);
    EXPECT_EQ(keychain_session(), session_);
    EXPECT_EQ(links(), 1u);
  }

  // The upgraded session is current under the same generation; its expiry counts from
  // `replied_at`, when the verification answered (now unless given).
  void expect_upgraded(std::optional<std::uint64_t> replied_at = std::nullopt) {
    SessionCache now = cache();
    ASSERT_TRUE(now.session);
    EXPECT_NE(now.session->access_token, session_.access_token);
    EXPECT_NE(now.session->refresh_token, session_.refresh_token);
    EXPECT_EQ(now.session->expires_at, replied_at.value_or(now_epoch_seconds(clock())) + 3600);
    EXPECT_EQ(now.session->project_url, backend_->base_url());
    EXPECT_EQ(now.generation, 7u);
    auto claims = parse_token_claims(now.session->access_token);
    ASSERT_TRUE(claims);
    EXPECT_EQ((*claims)["aal"], "aal2");
    EXPECT_EQ((*claims)["session_id"], server_session_.session_id);
    EXPECT_EQ(links(), 0u);
  }

  Session session_;
  std::string factor_;
  std::string challenge_;
};

TEST_F(FactorVerifyTest, TheCodeFromTheAuthenticatorUpgradesAndSavesTheSession) {
  EXPECT_EQ(call("mfa_verify", args(code())), kVerified);
  expect_upgraded();
  EXPECT_FALSE(cache().pending_save);
  EXPECT_EQ(keychain_session(), cache().session);
  EXPECT_EQ(exchanges(), 0u);

  // The fresh verification lets the verified factor go; the tokens are exchanged afterwards.
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", factor_}}),
            CommandResult(nlohmann::json{{"removed", true}}));
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_EQ(keychain_session(), cache().session);
  // It was the only verified factor: the exchanged tokens no longer carry its assurance.
  auto claims = parse_token_claims(cache().session->access_token);
  ASSERT_TRUE(claims);
  EXPECT_EQ((*claims)["aal"], "aal1");
}

TEST_F(FactorVerifyTest, FiveWrongCodesHoldTheFactorBackUntilFiveMinutesHavePassed) {
  std::string wrong = code() == "111111" ? "222222" : "111111";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(call("mfa_verify", args(wrong)), failure("mfa_verification_failed")) << i;
  }
  // The service answers 429 now, even to the right code.
  EXPECT_EQ(call("mfa_verify", args(code())), failure(kSignInServiceUnavailable));
  expect_untouched();

  ASSERT_TRUE(backend_->advance_clock(300));
  auto challenge = call("mfa_challenge", {{"factorId", factor_}});
  ASSERT_TRUE(challenge) << challenge.error();
  challenge_ = (*challenge)["id"];
  EXPECT_EQ(call("mfa_verify", args(code())), kVerified);
  expect_upgraded();
}

TEST_F(FactorVerifyTest, ArgumentsAreCheckedBeforeAnyRequest) {
  const std::size_t before = logged("");
  struct Case {
    nlohmann::json args;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {args("12345a"), kEnterSixDigitCode},
      {args("1234567"), kEnterSixDigitCode},
      {args("12345"), kEnterSixDigitCode},
      {args("\u0661\u0662\u0663"), kEnterSixDigitCode},  // six bytes of Arabic-Indic digits
      {{{"factorId", "f"}, {"challengeId", challenge_}, {"code", "123456"}}, kInvalidFactorId},
      {{{"factorId", factor_}, {"challengeId", "c"}, {"code", "123456"}}, kInvalidFactorId},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("mfa_verify", c.args), failure(c.expected)) << c.args.dump();
  }
  EXPECT_EQ(logged(""), before);
  EXPECT_TRUE(call("mfa_verify", {{"factorId", factor_}, {"challengeId", 5}, {"code", "1"}})
                  .error()
                  .find("challengeId") != std::string::npos);

  // Six zeros are a code like any other: the service judges them.
  EXPECT_EQ(call("mfa_verify", args("000000")), failure("mfa_verification_failed"));
  EXPECT_EQ(logged(verify_path()), 1u);
  expect_untouched();
}

TEST_F(FactorVerifyTest, RefusalsAndForeignTokensChangeNothing) {
  auto another = backend_->create_session({{"user_id", server_session_.user_id}, {"aal", "aal2"}});
  auto stranger = backend_->create_session({{"aal", "aal2"}});
  ASSERT_TRUE(another && stranger);
  auto forged = [&](nlohmann::json claims) {
    return "eyJhbGciOiJIUzI1NiJ9." + runtime::base64url_encode(claims.dump()) + ".c2ln";
  };
  auto tokens = [](std::string access) {
    return nlohmann::json{
        {"access_token", std::move(access)}, {"refresh_token", "r"}, {"expires_in", 3600}};
  };
  const nlohmann::json same = {{"sub", server_session_.user_id},
                               {"session_id", server_session_.session_id}};
  struct Case {
    const char* name;
    int status;
    nlohmann::json body;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"the service's refusal",
       422,
       {{"error_code", "mfa_challenge_expired"}},
       "mfa_challenge_expired"},
      {"another server session", 200, tokens(another->access_token), kReauthenticationRequiredCode},
      {"another person", 200, tokens(stranger->access_token), kReauthenticationRequiredCode},
      {"still aal1", 200,
       tokens(forged({{"sub", server_session_.user_id},
                      {"session_id", server_session_.session_id},
                      {"aal", "aal1"}})),
       kReauthenticationRequiredCode},
      {"no aal", 200, tokens(forged(same)), kReauthenticationRequiredCode},
      {"claims that are no JSON", 200, tokens("a.bm9wZQ.c"), kAuthInvalidResponse},
      {"no session id", 200, tokens(forged({{"sub", server_session_.user_id}, {"aal", "aal2"}})),
       kAuthInvalidResponse},
      {"no refresh token", 200, {{"access_token", another->access_token}}, kIncompleteCredentials},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(
        backend_->queue_fault({{"route", verify_path()}, {"status", c.status}, {"body", c.body}}));
    EXPECT_EQ(call("mfa_verify", args("123456")), failure(c.expected)) << c.name;
    expect_untouched();
  }
  // A wrong code, as the stand-in judges it.
  std::string wrong = code() == "111111" ? "222222" : "111111";
  EXPECT_EQ(call("mfa_verify", args(wrong)), failure("mfa_verification_failed"));
  expect_untouched();
}

TEST_F(FactorVerifyTest, TheNewTokenIsConfirmedInAtMostThreeAttemptsHalfASecondApart) {
  // Two confirmations that fail as requests (a reply that cannot be read). A dropped
  // connection would do too, but curl resends by itself on a kept connection found closed, so
  // the count of attempts would not be the application's.
  auto pass = nlohmann::json{{"route", kUserRoute}, {"delay_ms", 0}};  // handled as usual
  auto unreadable = nlohmann::json{{"route", kUserRoute}, {"bad_body", true}};
  ASSERT_TRUE(backend_->queue_fault(pass));  // the factor list
  ASSERT_TRUE(backend_->queue_fault(unreadable));
  ASSERT_TRUE(backend_->queue_fault(unreadable));
  const std::size_t before = logged(kUserRoute);
  auto verifying = start_call("mfa_verify", args(code()));
  auto requests = [&](std::size_t count) {
    return [this, count, before] { return logged(kUserRoute) >= before + count; };
  };
  ASSERT_TRUE(run_until(requests(2)));
  const std::uint64_t replied_at = now_epoch_seconds(clock());
  auto first_pause = advance_until(requests(3));
  auto second_pause = advance_until(requests(4));
  EXPECT_GE(first_pause, kConfirmationPause);
  EXPECT_GE(second_pause, kConfirmationPause);
  EXPECT_LT(first_pause + second_pause, std::chrono::milliseconds(1'200));
  EXPECT_EQ(answer_of(verifying), kVerified);
  EXPECT_EQ(logged(kUserRoute), before + 4);
  expect_upgraded(replied_at);
}

TEST_F(FactorVerifyTest, ARefusedOrUnconfirmedNewTokenAsksForANewSignIn) {
  auto pass = nlohmann::json{{"route", kUserRoute}, {"delay_ms", 0}};
  auto reply = [](int status, nlohmann::json body) {
    return nlohmann::json{{"route", kUserRoute}, {"status", status}, {"body", std::move(body)}};
  };
  struct Case {
    const char* name;
    std::vector<nlohmann::json> replies;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"refused", {reply(401, {{"error_code", "bad_jwt"}})}, kReauthenticationRequiredCode},
      {"another person's record",
       {reply(200, {{"id", "5e4a3b2c-1d0e-4f9a-8b7c-6d5e4f3a2b1c"}})},
       kReauthenticationRequiredCode},
      {"no usable record", {reply(200, {{"id", 1}})}, kAuthInvalidResponse},
      {"three failures",
       {reply(500, {}), reply(503, {}), reply(302, {})},
       kReauthenticationRequiredCode},
  };
  for (const Case& c : cases) {
    // The service accepted the code of the case before: a code is good once.
    ASSERT_TRUE(backend_->advance_clock(kCodeStepSeconds));
    auto challenge = call("mfa_challenge", {{"factorId", factor_}});
    ASSERT_TRUE(challenge) << challenge.error();
    challenge_ = (*challenge)["id"];
    ASSERT_TRUE(backend_->queue_fault(pass));
    for (const auto& r : c.replies) ASSERT_TRUE(backend_->queue_fault(r));
    const std::size_t before = logged(kUserRoute);
    auto verifying = start_call("mfa_verify", args(code()));
    // Every attempt after the first waits half a second.
    for (std::size_t i = 1; i < c.replies.size(); ++i) {
      auto arrived = [&, i] { return logged(kUserRoute) >= before + 2 + i; };
      EXPECT_GE(advance_until(arrived), kConfirmationPause) << c.name;
    }
    EXPECT_EQ(answer_of(verifying), failure(c.expected)) << c.name;
    expect_untouched();
  }
}

// The save after a verification can fail; the new session then stays current with its save
// pending, and no token leaves the process until it is written.
TEST_F(FactorVerifyTest, AnUnsavedSessionIsWrittenBeforeAnyTokenIsHandedOut) {
  keychain_->fail_writes(secrets::Status::locked);
  EXPECT_EQ(call("mfa_verify", args(code())), failure(kPersistencePendingCode));
  expect_upgraded();
  EXPECT_TRUE(cache().pending_save);
  EXPECT_EQ(keychain_session(), session_);

  // While the Keychain stays locked, every authorised call fails with the Keychain's text.
  const std::size_t actions = logged(kActionRoute);
  EXPECT_EQ(call("api_call", {{"action", "me"}, {"payload", nlohmann::json::object()}}),
            failure(kKeychainSaveFailed));
  EXPECT_EQ(call("mfa_retry_persistence"), failure(kPersistencePendingCode));
  EXPECT_EQ(logged(kActionRoute), actions);
  EXPECT_TRUE(cache().pending_save);

  // Unlocked, the next action writes the pending session first, then uses its tokens.
  keychain_->fail_writes(std::nullopt);
  auto me = call("api_call", {{"action", "me"}, {"payload", nlohmann::json::object()}});
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(keychain_session(), cache().session);
  EXPECT_FALSE(cache().pending_save);
  auto log = backend_->log(kActionRoute).value();
  ASSERT_EQ(log.size(), actions + 1);
  EXPECT_EQ(log.back()["session_id"], server_session_.session_id);
  EXPECT_EQ(exchanges(), 0u);

  // Nothing is pending any more: the retry answers without touching the Keychain.
  keychain_->fail_writes(secrets::Status::locked);
  EXPECT_EQ(call("mfa_retry_persistence"), CommandResult(nlohmann::json{{"persisted", true}}));
}

TEST_F(FactorVerifyTest, TheRetryWritesWhatIsPendingAndWantsASession) {
  keychain_->fail_writes(secrets::Status::locked);
  EXPECT_EQ(call("mfa_verify", args(code())), failure(kPersistencePendingCode));
  keychain_->fail_writes(std::nullopt);
  EXPECT_EQ(call("mfa_retry_persistence"), CommandResult(nlohmann::json{{"persisted", true}}));
  EXPECT_EQ(keychain_session(), cache().session);
  EXPECT_FALSE(cache().pending_save);

  set_cache({.session = std::nullopt, .generation = 8, .pending_save = true});
  EXPECT_EQ(call("mfa_retry_persistence"), failure(kSignInToContinue));
}

TEST_F(FactorVerifyTest, AnAbandonedCommandStillAppliesTheVerifiedSession) {
  ASSERT_TRUE(backend_->queue_fault({{"route", verify_path()}, {"hold", true}}));
  asio::cancellation_signal cancel;
  auto abandoned =
      start(executor(), mfa_verify(state_, {factor_, challenge_, code()}), cancel.slot());
  ASSERT_TRUE(run_until_logged(verify_path(), "held"));
  cancel.emit(asio::cancellation_type::terminal);
  ASSERT_TRUE(run_until([&] { return abandoned.done(); }));

  ASSERT_TRUE(backend_->release_held());
  ASSERT_TRUE(run_until([&] {
    auto saved = keychain_session();
    return saved && saved->access_token != session_.access_token;
  }));
  expect_upgraded();
  EXPECT_EQ(keychain_session(), cache().session);
}

}  // namespace
}  // namespace orvane::account
