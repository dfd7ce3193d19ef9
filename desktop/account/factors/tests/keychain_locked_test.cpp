// A verification while the Keychain is locked, on a real Secret Service: gnome-keyring-daemon
// on a private bus, its default keyring locked through the Secret Service and unlocked again by
// restarting the daemon with --unlock and the password on its standard input.
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/factors/tests/factor_fixture.h"
#include "desktop/account/session_store.h"
#include "desktop/native/native_drivers.h"
#include "platform/secrets/tests/private_keyring.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using test_backend::kActionRoute;
using testing::FactorTest;
using testing::failure;

// Shares one private Secret Service across every test in the suite, since starting the daemon is
// shared work that each test relies on.
class KeychainLockedTest : public FactorTest {
 protected:
  // Starts the keyring once. On failure it keeps the error text so each test skips with that
  // reason instead of failing.
  static void SetUpTestSuite() {
    auto started = PrivateKeyring::start();
    if (started) {
      keyring_ = started->release();
    } else {
      skip_reason_ = new std::string(started.error());
    }
  }

  // Both pointers are reset to null so a later run of the suite starts from a clean state.
  static void TearDownTestSuite() {
    delete keyring_;
    keyring_ = nullptr;
    delete skip_reason_;
    skip_reason_ = nullptr;
  }

  void SetUp() override {
    // When keyring_ is null, SetUpTestSuite has set skip_reason_, so dereferencing it here is
    // covered by that branch.
    if (!keyring_) GTEST_SKIP() << "no Secret Service could be started: " << *skip_reason_;
    FactorTest::SetUp();
    // The native drivers are installed only once the base fixture is sound.
    if (HasFatalFailure()) return;
    // The application's own Keychain: the Secret Service store of the session item.
    native::install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                                    std::make_unique<system::HeadlessDriver>(), nullptr});
  }

  // An error loading the session records a test failure and gives nullopt, so comparisons fail
  // instead of dereferencing a failed result.
  std::optional<Session> saved() {
    auto loaded = load_saved_session(backend_->base_url());
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
    return loaded ? *loaded : std::nullopt;
  }

  static PrivateKeyring* keyring_;
  static std::string* skip_reason_;
};

PrivateKeyring* KeychainLockedTest::keyring_ = nullptr;
std::string* KeychainLockedTest::skip_reason_ = nullptr;

// The verification's new session waits in the cache while the Keychain is locked. After unlocking,
// the next API call writes it before sending.
TEST_F(KeychainLockedTest, AVerificationSavedOnlyOnceTheKeychainIsUnlockedAgain) {
  Session session = sign_in();
  ASSERT_TRUE(save_session_to_keychain(session));
  std::string factor = add_factor();
  auto challenge = call("mfa_challenge", {{"factorId", factor}});
  ASSERT_TRUE(challenge) << challenge.error();
  ASSERT_TRUE(keyring_->lock_default_keyring());

  nlohmann::json args = {{"factorId", factor},
                         {"challengeId", (*challenge)["id"]},
                         {"code", backend_->factor_code(factor).value()}};
  // The verification itself succeeds: the cache now holds new tokens (different from the signed-in
  // ones) flagged pending_save.
  EXPECT_EQ(call("mfa_verify", args), failure(kPersistencePendingCode));
  SessionCache pending = cache();
  ASSERT_TRUE(pending.session);
  EXPECT_NE(pending.session->access_token, session.access_token);
  EXPECT_TRUE(pending.pending_save);

  // Locked, no token leaves the process: the action fails before any request.
  const nlohmann::json me = {{"action", "me"}, {"payload", nlohmann::json::object()}};
  EXPECT_EQ(call("api_call", me), failure(kKeychainSaveFailed));
  EXPECT_EQ(call("mfa_retry_persistence"), failure(kPersistencePendingCode));
  // A count of zero on the action route shows the locked api_call never reached the backend.
  EXPECT_EQ(logged(kActionRoute), 0u);

  ASSERT_TRUE(keyring_->restart_unlocked());
  // Restarting the daemon unlocked does not save anything by itself.
  EXPECT_EQ(saved(), session);  // still the older session
  // This call first writes the pending session, then sends the request, so the route logs exactly
  // one call.
  EXPECT_TRUE(call("api_call", me));
  EXPECT_EQ(logged(kActionRoute), 1u);
  EXPECT_EQ(saved(), pending.session);
  EXPECT_FALSE(cache().pending_save);
  // A retry after the save already happened still answers persisted true.
  EXPECT_EQ(call("mfa_retry_persistence"), CommandResult(nlohmann::json{{"persisted", true}}));
}

// Unlike the first test, no API call comes in between, so only mfa_retry_persistence can have
// written the session.
TEST_F(KeychainLockedTest, TheRetryAloneWritesThePendingSessionOnceUnlocked) {
  Session session = sign_in();
  ASSERT_TRUE(save_session_to_keychain(session));
  std::string factor = add_factor();
  auto challenge = call("mfa_challenge", {{"factorId", factor}});
  ASSERT_TRUE(challenge) << challenge.error();
  ASSERT_TRUE(keyring_->lock_default_keyring());
  EXPECT_EQ(call("mfa_verify", {{"factorId", factor},
                                {"challengeId", (*challenge)["id"]},
                                {"code", backend_->factor_code(factor).value()}}),
            failure(kPersistencePendingCode));

  ASSERT_TRUE(keyring_->restart_unlocked());
  EXPECT_EQ(call("mfa_retry_persistence"), CommandResult(nlohmann::json{{"persisted", true}}));
  EXPECT_EQ(saved(), cache().session);
  EXPECT_FALSE(cache().pending_save);
}

}  // namespace
}  // namespace orvane::account
