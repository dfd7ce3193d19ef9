// The recovery of saved delivery against the stand-in backend. The back-off runs on the manual
// clock; the HTTP client runs on the real one, so the only sleep on the manual clock is the
// task's own wait and pending_sleeps() tells when the task waits.
#include "desktop/account/saved_delivery_recovery.h"

#include <chrono>

#include "desktop/account/epoch_seconds.h"
#include "desktop/account/session_store.h"
#include "desktop/account/session_text.h"
#include "desktop/account/tests/account_fixture.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/delivery_generation.h"
#include "platform/http/client.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using test_backend::kActionRoute;
using testing::AccountTest;
using testing::Awaited;

// Text the engine shows for a dropped connection; the tests expect it once per run of drops, not
// once per drop.
constexpr std::string_view kGeneric = "The operation could not be completed.";
constexpr std::string_view kRetryLine =
    "saved delivery recovery will retry after a temporary failure";

// Wraps the recovery coroutine so that running to its end yields true, letting `finish` and
// `done()` tell a finished task from one still waiting.
asio::awaitable<bool> ended(asio::awaitable<void> task) {
  co_await std::move(task);
  co_return true;
}

class RecoveryTest : public AccountTest {
 protected:
  // A restored session of the saved account, delivery saved as enabled and still paused.
  void restore(bool session_in_cache = true) {
    // The session expires an hour after the manual clock's now, so no token refresh gets in the
    // way of the action calls.
    auto tokens = backend_->create_session().value();
    account_ = tokens.user_id;
    session_ = Session{tokens.access_token, tokens.refresh_token, now_epoch_seconds(clock()) + 3600,
                       backend_->base_url()};
    // The Keychain holds the same session text, so a task that has to read the Keychain again
    // finds this session there.
    keychain_->put_bytes(write_session_text(session_).value());
    // Without a cached session, `keychain_read_failed` is set, so the session must come from a
    // later Keychain read; the locked-Keychain test relies on this.
    build_state(
        session_in_cache ? std::optional(session_) : std::nullopt, 0,
        [this, session_in_cache](shell::AppStateInit& init) {
          init.backend_client =
              http::Client::create(real_clock_, {.extra_roots_pem = backend_->ca_pem()}).value();
          // The saved account id and enabled preference are what recovery restores once the
          // account checks out.
          init.saved.account_id = account_;
          init.saved.preferences.enabled = true;
          init.keychain_read_failed = !session_in_cache;
        });
  }
  void start_recovery() {
    task_ = testing::start(executor(), ended(recover_saved_delivery(state_, account_, 0)));
  }
  void queue(nlohmann::json fault) {
    // Every fault is aimed at the action route, so token grants are never affected.
    fault["route"] = kActionRoute;
    ASSERT_TRUE(backend_->queue_fault(std::move(fault)));
  }
  std::size_t requests() {
    auto entries = backend_->log(kActionRoute);
    // A route with no log yet counts as zero requests.
    return entries ? entries->size() : 0;
  }
  // Until the task has made `count` requests and waits again.
  bool waits_after(std::size_t count) {
    // The request count alone can already match while the reply is still being handled; also
    // requiring the one pending sleep means the task has moved on into its next back-off.
    return run_until([&] { return requests() == count && manual_clock_.pending_sleeps() == 1; });
  }
  bool enabled() {
    return shell::DeliveryGeneration::is_enabled(state_->delivery_generation.read());
  }

  std::string account_;
  Session session_;
  Awaited<bool> task_;
};

TEST_F(RecoveryTest, BacksOffThroughFailuresReportingEachTextOnceThenEnables) {
  restore();
  for (int i = 0; i < 6; ++i) queue({{"drop", true}});
  queue({{"status", 503}, {"body", {{"error", "maintenance"}}}});
  start_recovery();

  // Seven failures give seven waits: doubling from 2 s, capped at 60 s. The eighth attempt meets
  // no fault.
  const std::chrono::seconds waits[] = {2s, 4s, 8s, 16s, 32s, 60s, 60s};
  // Starts at 1 because the first attempt is made at once, before any wait.
  std::size_t made = 1;
  for (auto wait : waits) {
    ASSERT_TRUE(waits_after(made)) << "attempt " << made;
    // Stopping 1 ms short of the wait proves the task does not wake early; the final millisecond
    // then releases it.
    manual_clock_.advance(wait - 1ms);
    EXPECT_EQ(manual_clock_.pending_sleeps(), 1u) << "woke early before attempt " << made + 1;
    manual_clock_.advance(1ms);
    ++made;
  }
  EXPECT_EQ(finish(task_), true);
  EXPECT_TRUE(enabled());
  EXPECT_EQ(engine_messages(),
            (std::vector<std::string>{std::string(kGeneric), "maintenance", "Ads enabled."}));
  // Seven failures produce only two retry lines, the same count as the distinct failure texts.
  EXPECT_EQ(log_count(kRetryLine), 2u);
  EXPECT_TRUE(logged_message("saved enabled choice restored after account verification"));
  // The run ends with device registration, so the last action logged is `register_device`.
  auto last = backend_->log(kActionRoute).value().back();
  EXPECT_EQ(last["action"], "register_device");
}

TEST_F(RecoveryTest, TheRecoveryNotifierCutsTheWaitShortEvenWhenItCameDuringTheAttempt) {
  restore();
  queue({{"drop", true}});
  queue({{"drop", true}});
  queue({{"hold", true}, {"status", 500}, {"body", {{"error", "busy"}}}});
  // Not a dropped connection: curl sends again at once when a reused connection dies.
  queue({{"status", 500}, {"body", {{"error", "busy"}}}});
  start_recovery();

  ASSERT_TRUE(waits_after(1));
  state_->recovery_notifier.signal();  // say, the network came back
  ASSERT_TRUE(waits_after(2)) << "retried at once";

  // The second wait is 4 s, not 2 s: the early wake-up did not reset the back-off.
  manual_clock_.advance(4s);  // the delay doubled all the same
  ASSERT_TRUE(run_until_logged(kActionRoute, "held"));
  // This signal arrives during the held attempt. It is stored and ends the following wait at once,
  // so a fourth request follows.
  state_->recovery_notifier.signal();
  ASSERT_TRUE(backend_->release_held());
  ASSERT_TRUE(waits_after(4)) << "the stored wake-up ended the next wait at once";
  // Two 500s with the same text are reported only once.
  EXPECT_EQ(engine_messages(), (std::vector<std::string>{std::string(kGeneric), "busy"}));
  EXPECT_FALSE(task_.done());
  ASSERT_TRUE(shell::pause_delivery(state_));  // ends it
  EXPECT_EQ(finish(task_), true);
}

TEST_F(RecoveryTest, AnotherAccountPausesWithItsOwnTextAndNeverEnables) {
  for (nlohmann::json reply :
       {nlohmann::json{{"user_id", "someone-else"}}, nlohmann::json{{"user_id", ""}},
        nlohmann::json::object(), nlohmann::json::array()}) {
    restore();
    ASSERT_TRUE(backend_->set_action_reply("me", 200, reply));
    start_recovery();
    EXPECT_EQ(finish(task_), true) << reply.dump();
    EXPECT_FALSE(enabled());
    // The generation has moved off zero, which the test reads as delivery paused.
    EXPECT_NE(state_->delivery_generation.read(), 0u) << "paused";
    // The saved enabled choice is cleared, so a later start does not try again.
    EXPECT_FALSE(state_->saved.lock()->preferences.enabled);
    EXPECT_EQ(engine_messages().back(), std::string(kSignInToSavedAccount));
    ASSERT_TRUE(backend_->reset());
  }
  EXPECT_EQ(requests(), 0u) << "no device registration";
}

TEST_F(RecoveryTest, APauseWhileWaitingEndsTheTaskWithoutFurtherEvents) {
  restore();
  queue({{"drop", true}});
  start_recovery();
  ASSERT_TRUE(waits_after(1));
  ASSERT_TRUE(shell::pause_delivery(state_));
  EXPECT_EQ(finish(task_), true);
  // Advancing well past any back-off shows that no timer is left to make another request.
  manual_clock_.advance(60s);
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(engine_messages(), std::vector<std::string>{std::string(kGeneric)});
}

TEST_F(RecoveryTest, WithoutASessionItAsksForASignInAndEnds) {
  restore();
  // With the cache emptied and `keychain_read_failed` clear, there is no session to find, even
  // though the Keychain still holds one.
  set_cache(SessionCache{});
  start_recovery();
  EXPECT_EQ(finish(task_), true);
  EXPECT_EQ(engine_messages(), std::vector<std::string>{"Sign in to continue."});
  EXPECT_FALSE(state_->saved.lock()->preferences.enabled);
  EXPECT_EQ(requests(), 0u);
}

TEST_F(RecoveryTest, ALockedKeychainAtStartIsRetriedUntilItOpens) {
  restore(/*session_in_cache=*/false);
  // Locked reads make the start-up read fail, so the task reports it and waits instead of ending.
  keychain_->fail_reads(secrets::Status::locked);
  start_recovery();
  ASSERT_TRUE(run_until([&] { return manual_clock_.pending_sleeps() == 1; }));
  EXPECT_EQ(engine_messages(), std::vector<std::string>{std::string(kKeychainLocked)});

  keychain_->fail_reads(std::nullopt);  // the Mac was unlocked
  // 2 s is the first back-off; once it passes, the Keychain is read again, and this time it opens.
  manual_clock_.advance(2s);
  EXPECT_EQ(finish(task_), true);
  EXPECT_TRUE(enabled());
  EXPECT_EQ(engine_messages().back(), "Ads enabled.");
}

}  // namespace
}  // namespace orvane::account
