/*
 * Tests install_update through the UpdateTest fixture. Each test publishes a release on the
 * backend and runs check() to store a pending offer. It then drives an install and inspects what
 * the fixture records: pauses_, hides_, restarts_, installed_, engine events and progress
 * messages. It also checks whether the offer is still pending and whether the updates and account
 * locks are free. The cases follow install_update's order of steps: age and version, install port,
 * confirmation, pause, download, verify, install, restart.
 */
#include <gtest/gtest.h>

#include "desktop/updates/tests/update_fixture.h"
#include "desktop/updates/update_texts.h"

namespace orvane::updates::testing {
namespace {

using namespace std::chrono_literals;

// Wraps a text as the unexpected Answer, so EXPECT_EQ checks both that the call failed and its
// exact text.
Answer failure(std::string_view text) { return std::unexpected(std::string(text)); }

// The event install_update emits through emit_engine_event, in the form engine_events() is
// expected to record it.
const nlohmann::json kPausedEvent = {{"data", {{"reason", "update"}}}, {"message", "Ads paused."}};

// On success install_update never completes, so it runs as a pending task, and run_until stops at
// the first restart.
TEST_F(UpdateTest, InstallsTheCheckedOfferAndRestarts) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  Pending pending = start_install("0.1.7");
  ASSERT_TRUE(run_until([&] { return restarts_ > 0 || pending.done(); }));
  ASSERT_FALSE(pending.done()) << pending.answer().error();  // a restart answers nothing
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(installed_, package_of("0.1.7"));
  EXPECT_EQ(installed_version_, "0.1.7");
  EXPECT_EQ(pauses_, 1);
  EXPECT_EQ(hides_, 1);
  EXPECT_EQ(engine_events(),
            (std::vector<std::pair<std::string, nlohmann::json>>{{"engine", kPausedEvent}}));
  EXPECT_FALSE(has_pending());
  const auto messages = progress();
  ASSERT_GE(messages.size(), 2u);
  const auto size = package_of("0.1.7").size();
  // How much was downloaded at the first message depends on chunking and pacing, so that value is
  // copied from the message itself; only the stage and the total are pinned.
  EXPECT_EQ(messages.front(), (nlohmann::json{{"downloaded", messages.front()["downloaded"]},
                                              {"stage", "downloading"},
                                              {"total", size}}));
  // The message just before "installing" must report the whole package, size bytes.
  EXPECT_EQ(messages[messages.size() - 2]["downloaded"], size);
  EXPECT_EQ(messages.back(), (nlohmann::json{{"stage", "installing"}}));
  // Nothing else may run meanwhile: both locks stay held until the process is replaced.
  EXPECT_FALSE(state_->updates.lock.try_lock());
  EXPECT_FALSE(state_->account_lock.try_lock());
}

// With no pending offer the install refuses with kCheckFirst, before anything is paused.
TEST_F(UpdateTest, InstallWithoutACheckAsksForOne) {
  publish("0.1.7");
  EXPECT_EQ(install("0.1.7"), failure(kCheckFirst));
  EXPECT_EQ(pauses_, 0);
}

// A version that differs from the offer drops the pending offer, so even the checked version then
// finds nothing and gets kCheckFirst.
TEST_F(UpdateTest, AnotherVersionExpiresTheOffer) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  EXPECT_EQ(install("0.1.8"), failure(kCheckExpired));
  EXPECT_EQ(install("0.1.7"), failure(kCheckFirst));
}

// The age test is now - checked_at > kOfferLifetime, so exactly 1200 s still installs.
TEST_F(UpdateTest, TheOfferLastsExactly1200Seconds) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  // 1200 s + 1 ns > 1200 s: expired, and the offer is dropped.
  clock_.advance(1200s + 1ns);
  EXPECT_EQ(install("0.1.7"), failure(kCheckExpired));
  EXPECT_FALSE(has_pending());

  // A fresh check resets checked_at to the current clock time.
  ASSERT_TRUE(check());
  // 1200 s is not > 1200 s, so the install goes on to restart.
  clock_.advance(1200s);
  install("0.1.7");
  EXPECT_EQ(restarts_, 1);
}

// Confirmation comes before the account lock and the pause, so a failed confirmation keeps the
// offer and pauses nothing.
TEST_F(UpdateTest, AnOfflineConfirmationKeepsTheOfferForAnotherTry) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  const auto online = settings_.connect_port;
  settings_.connect_port = kNothingListens;
  EXPECT_EQ(install("0.1.7"), failure(kConfirmFailed));
  EXPECT_TRUE(has_pending());
  EXPECT_EQ(pauses_, 0);
  settings_.connect_port = online;
  install("0.1.7");
  EXPECT_EQ(restarts_, 1);
}

// Each case changes the published release after the check, so confirmation returns a different
// offer or none; same_offer then fails, the offer is dropped and nothing is paused.
TEST_F(UpdateTest, AnOfferChangedSinceTheCheckIsWithdrawn) {
  const auto other_key = updater::testing::make_test_key();
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"another signature, same version",
       [&] {
         publish("0.1.7", [&](nlohmann::json& m) {
           // Same version and URL; only the signature field differs.
           m["platforms"]["linux-x86_64"]["signature"] = updater::testing::base64_of(
               updater::testing::sign(other_key, package_of("0.1.7"), "orvane 0.1.7 linux-x86_64"));
         });
       }},
      {"a newer version", [&] { publish("0.1.8"); }},
      {"nothing", [&] { ASSERT_TRUE(backend_->publish_update(nullptr)); }},
  };
  for (const Case& c : cases) {
    // Each iteration publishes and checks again, because the previous case dropped the offer.
    publish("0.1.7");
    ASSERT_TRUE(check());
    c.change();
    EXPECT_EQ(install("0.1.7"), failure(kNoLongerOffered)) << c.name;
    EXPECT_FALSE(has_pending()) << c.name;
    EXPECT_EQ(pauses_, 0) << c.name;
  }
}

// Each signature passes the check but fails verification after the download. By then delivery has
// been paused, yet nothing is installed, the offer stays and both locks are free again.
TEST_F(UpdateTest, APackageThatDoesNotVerifyIsRefusedWithAdsStillPaused) {
  const auto other_key = updater::testing::make_test_key();
  struct Case {
    const char* name;
    std::function<std::string(const std::vector<std::uint8_t>&)> signature;
  };
  const Case cases[] = {
      {"another key",
       [&](const auto& package) {
         return updater::testing::base64_of(
             updater::testing::sign(other_key, package, "orvane 0.1.7 linux-x86_64"));
       }},
      {"a flipped byte",
       [&](const auto& package) {
         auto flipped = package;
         // Flips the lowest bit of the middle byte, so the signature covers bytes other than the
         // ones served.
         flipped[flipped.size() / 2] ^= 0x01;
         return signature_of(flipped, "0.1.7");
       }},
      {"another version's comment",
       [&](const auto& package) { return signature_of(package, "0.1.6"); }},
      {"the legacy form",
       [&](const auto& package) {
         // The right key and comment, only in the legacy form.
         return updater::testing::base64_of(updater::testing::sign(
             key_, package, "orvane 0.1.7 linux-x86_64", updater::testing::Form::legacy));
       }},
      {"not a signature", [](const auto&) { return std::string("bm90IGEgc2lnbmF0dXJl"); }},
  };
  for (const Case& c : cases) {
    publish("0.1.7", [&](nlohmann::json& m) {
      m["platforms"]["linux-x86_64"]["signature"] = c.signature(package_of("0.1.7"));
    });
    ASSERT_TRUE(check()) << c.name;
    // pauses_ accumulates over the cases, so each case compares against the count before it.
    const int paused_before = pauses_;
    EXPECT_EQ(install("0.1.7"), failure(kDownloadFailed)) << c.name;
    EXPECT_TRUE(installed_.empty()) << c.name;
    EXPECT_EQ(pauses_, paused_before + 1) << c.name;
    EXPECT_TRUE(has_pending()) << c.name;
    EXPECT_TRUE(state_->updates.lock.try_lock()) << c.name;
    EXPECT_TRUE(state_->account_lock.try_lock()) << c.name;
  }
  EXPECT_EQ(restarts_, 0);
}

// Download faults queued on the releases route fail after confirmation, and the offer stays for
// another try.
TEST_F(UpdateTest, FailedDownloadsKeepTheOffer) {
  struct Case {
    const char* name;
    nlohmann::json fault;
  };
  const Case cases[] = {
      {"a server error", {{"status", 500}, {"body", {{"error", "x"}}}}},
      {"not found", {{"status", 404}, {"body", {{"error", "not_found"}}}}},
  };
  for (const Case& c : cases) {
    publish("0.1.7");
    ASSERT_TRUE(check());
    nlohmann::json fault = c.fault;
    // The route is added per case, so the case table only holds status and body.
    fault["route"] = test_backend::kReleasesRoute;
    ASSERT_TRUE(backend_->queue_fault(fault));
    EXPECT_EQ(install("0.1.7"), failure(kDownloadFailed)) << c.name;
    EXPECT_TRUE(has_pending()) << c.name;
  }
  // A body cut short: the server announced more than it sent.
  publish("0.1.7", {}, "999999");
  ASSERT_TRUE(check());
  EXPECT_EQ(install("0.1.7"), failure(kDownloadFailed));
}

// With no Content-Length the download reports no total, and on_chunk sends a JSON null.
TEST_F(UpdateTest, WithoutContentLengthTheTotalIsNull) {
  publish("0.1.7", {}, "none");
  ASSERT_TRUE(check());
  install("0.1.7");
  ASSERT_EQ(restarts_, 1);
  const auto messages = progress();
  ASSERT_GE(messages.size(), 2u);
  // i + 1 < size skips the last message, the "installing" one, which has no total.
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    EXPECT_TRUE(messages[i]["total"].is_null()) << messages[i];
  }
}

// Each later step fails in turn while the offer survives, so one check serves every retry. A pause
// error text is passed through verbatim, a failed hide answers the generic text, and a failed
// install answers kInstallFailed.
TEST_F(UpdateTest, FailuresBeforeAndAfterTheDownloadAnswerTheirTexts) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  pause_error_ = "Could not save.";
  EXPECT_EQ(install("0.1.7"), failure("Could not save."));
  pause_error_.reset();
  hide_fails_ = true;
  EXPECT_EQ(install("0.1.7"), failure(shell::kGenericFailure));
  hide_fails_ = false;
  install_fails_ = true;
  EXPECT_EQ(install("0.1.7"), failure(kInstallFailed));
  // The offer is dropped only after the install port succeeds.
  EXPECT_TRUE(has_pending());
  install_fails_ = false;
  install("0.1.7");
  EXPECT_EQ(restarts_, 1);
}

// A copy not running from an install tree cannot install: it refuses before anything is
// downloaded or paused, and delivery keeps its state.
TEST_F(UpdateTest, WithoutAnInstallTreeTheInstallationIsRefusedBeforeTheDownload) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  // install_update tests only the install port, so clearing it is enough to refuse.
  settings_.ports.install = nullptr;
  settings_.ports.restart = nullptr;
  EXPECT_EQ(install("0.1.7"), failure(shell::kGenericFailure));
  EXPECT_EQ(pauses_, 0);
  EXPECT_EQ(hides_, 0);
  EXPECT_TRUE(engine_events().empty());
  // An empty request log on the releases route shows that no download was attempted.
  auto downloads = backend_->log(test_backend::kReleasesRoute);
  ASSERT_TRUE(downloads);
  EXPECT_TRUE(downloads->empty());
  EXPECT_TRUE(has_pending());
  EXPECT_TRUE(state_->updates.lock.try_lock());
  EXPECT_TRUE(state_->account_lock.try_lock());
}

// The delay on the manifest route holds the first install inside its confirmation while it keeps
// the updates lock.
TEST_F(UpdateTest, TwoInstallsAtOnce) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  ASSERT_TRUE(
      backend_->queue_fault({{"route", test_backend::kUpdateManifestRoute}, {"delay_ms", 300}}));
  Pending first = start_install("0.1.7");
  // A failed try_lock means the first install now holds the lock.
  ASSERT_TRUE(run_until([&] { return !state_->updates.lock.try_lock().has_value(); }));
  EXPECT_EQ(install("0.1.7"), failure(kAlreadyRunning));
  // The check shares the same lock, so it is refused too.
  EXPECT_EQ(check(), failure(kAlreadyRunning));
  ASSERT_TRUE(run_until([&] { return restarts_ > 0; }));
  // The first install is still unanswered after its restart.
  EXPECT_FALSE(first.done());
}

}  // namespace
}  // namespace orvane::updates::testing
