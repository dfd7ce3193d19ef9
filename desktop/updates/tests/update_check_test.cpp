#include <gtest/gtest.h>

#include "desktop/updates/tests/update_fixture.h"
#include "desktop/updates/update_texts.h"
#include "platform/runtime/utf8.h"

namespace orvane::updates::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(UpdateTest, ANewerVersionIsOfferedAndKeptPending) {
  publish("0.1.7");
  auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, (nlohmann::json{{"notes", "What is new in 0.1.7."}, {"version", "0.1.7"}}));
  // The offer is copied out under the pending guard; it names the package address and the manual
  // clock's reading at the check.
  auto pending = state_->updates.pending.with([](auto& p) { return p; });
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->offer.url, package_address("0.1.7"));
  EXPECT_EQ(pending->checked_at, clock_.now());
}

TEST_F(UpdateTest, NoNewerVersionAnswersNullAndDropsAnEarlierOffer) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  ASSERT_TRUE(has_pending());
  // Publishing the running version 0.1.6 means there is nothing newer, which must clear the offer
  // left by the first check.
  publish(kRunning);
  auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_FALSE(has_pending());

  ASSERT_TRUE(backend_->publish_update(nullptr));  // 204: nothing published at all
  answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->is_null());
}

// A version rolled back here is not offered again, so nobody loops through its installation,
// its failed start and the rollback; a newer one still is.
TEST_F(UpdateTest, AVersionRolledBackHereIsNotOfferedAgain) {
  // The fixture's rolled_back port answers from this set.
  rolled_back_ = {"0.1.7"};
  publish("0.1.7");
  auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_FALSE(has_pending());

  publish("0.1.8");
  answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["version"], "0.1.8");
  EXPECT_TRUE(has_pending());
}

TEST_F(UpdateTest, ASecondCheckWhileOneRunsIsRefusedAndTheFirstGoesOn) {
  publish("0.1.7");
  // Delaying the manifest answer by 300 ms keeps the first check running while the second one
  // starts.
  ASSERT_TRUE(
      backend_->queue_fault({{"route", test_backend::kUpdateManifestRoute}, {"delay_ms", 300}}));
  Pending first = start_check();
  // Waits until the update lock can no longer be taken, that is, until the first check holds it.
  ASSERT_TRUE(run_until([&] { return !state_->updates.lock.try_lock().has_value(); }));
  EXPECT_EQ(check(), Answer(std::unexpected(std::string(kAlreadyRunning))));
  ASSERT_TRUE(run_until([&] { return first.done(); }));
  ASSERT_TRUE(first.answer()) << first.answer().error();
  EXPECT_EQ((*first.answer())["version"], "0.1.7");
  EXPECT_TRUE(has_pending());
}

TEST_F(UpdateTest, ACheckNotDoneAfter20SecondsTimesOut) {
  publish("0.1.7");
  ASSERT_TRUE(
      backend_->queue_fault({{"route", test_backend::kUpdateManifestRoute}, {"hang", true}}));
  Pending pending = start_check();
  ASSERT_TRUE(run_until([&] {
    auto entries = backend_->log(test_backend::kUpdateManifestRoute);
    return entries && !entries->empty() && entries->back().value("outcome", "") == "hung";
  }));
  // The hang is confirmed in the backend log first, so the time-out is measured from a request
  // that is still outstanding. One nanosecond before 20 s it has not fired; at 20 s exactly it
  // has.
  clock_.advance(20s - 1ns);
  EXPECT_FALSE(pending.done());
  clock_.advance(1ns);
  ASSERT_TRUE(run_until([&] { return pending.done(); }));
  EXPECT_EQ(pending.answer(), Answer(std::unexpected(std::string(kCheckTimedOut))));
  EXPECT_FALSE(has_pending());
}

TEST_F(UpdateTest, FailuresOfTheCheckAnswerTheirTexts) {
  struct Case {
    const char* name;
    nlohmann::json fault;
    std::string_view text;
  };
  const Case cases[] = {
      {"a server error", {{"status", 500}, {"body", {{"error", "x"}}}}, kCheckFailed},
      {"not a manifest", {{"status", 200}, {"body_text", "{\"version\": 1}"}}, kCheckFailed},
      {"a redirect", {{"status", 302}, {"body", nlohmann::json::object()}}, kCheckFailed},
  };
  for (const Case& c : cases) {
    publish("0.1.7");
    ASSERT_TRUE(check());  // an offer that each failure must drop
    nlohmann::json fault = c.fault;
    fault["route"] = test_backend::kUpdateManifestRoute;
    ASSERT_TRUE(backend_->queue_fault(fault));
    EXPECT_EQ(check(), Answer(std::unexpected(std::string(c.text)))) << c.name;
    EXPECT_FALSE(has_pending()) << c.name;
  }
}

TEST_F(UpdateTest, AnOfflineCheckFails) {
  publish("0.1.7");
  ASSERT_TRUE(check());
  // Pointing the updater at a port where nothing listens makes the request fail to connect.
  settings_.connect_port = kNothingListens;
  EXPECT_EQ(check(), Answer(std::unexpected(std::string(kCheckFailed))));
  EXPECT_FALSE(has_pending());
}

TEST_F(UpdateTest, AManifestOverTheCapFails) {
  // A 1 MiB notes field pushes the manifest over the size the updater reads.
  publish("0.1.7", [](nlohmann::json& m) { m["notes"] = std::string(1024 * 1024, 'n'); });
  EXPECT_EQ(check(), Answer(std::unexpected(std::string(kCheckFailed))));
}

TEST_F(UpdateTest, PackageAddressesOffTheReleasePathAreRefused) {
  const std::string port = std::to_string(*settings_.connect_port);
  const std::string path = std::string(test_backend::kReleasesRoute) + "0.1.7/orvane.app.tar.gz";
  struct Case {
    std::string address;
    bool accepted;
  };
  const Case cases[] = {
      {"https://127.0.0.1" + path, true},
      {"https://127.0.0.1:443" + path, true},
      {"http://127.0.0.1" + path, false},
      {"https://localhost" + path, false},
      {"https://127.0.0.1:8443" + path, false},
      {"https://127.0.0.1:" + port + path, false},
      {"https://user@127.0.0.1" + path, false},
      {"https://127.0.0.1" + path + "?", false},
      {"https://127.0.0.1" + path + "#x", false},
      {"https://127.0.0.1" + std::string(test_backend::kReleasesRoute) + "0.1.8/orvane.app.tar.gz",
       false},
      {"https://127.0.0.1" + path + "/", false},
      {"https://127.0.0.1" + std::string(test_backend::kReleasesRoute) + "0.1.7/other.tar.gz",
       false},
  };
  for (const Case& c : cases) {
    // Only the package address changes; the package and its signature stay those of 0.1.7.
    publish("0.1.7", [&](nlohmann::json& m) { m["platforms"]["linux-x86_64"]["url"] = c.address; });
    auto answer = check();
    if (c.accepted) {
      EXPECT_TRUE(answer) << c.address;
    } else {
      EXPECT_EQ(answer, Answer(std::unexpected(std::string(kAddressRefused)))) << c.address;
    }
    EXPECT_EQ(has_pending(), c.accepted) << c.address;
  }
}

TEST_F(UpdateTest, NotesAreCutTo5000ScalarsOrEmpty) {
  std::string notes;
  // The notes are 6000 alternating scalars, 9000 bytes. The cut keeps 5000 scalars (7500 bytes)
  // and must be a prefix, so no two-byte scalar is split.
  for (int i = 0; i < 6000; ++i) notes += (i % 2 == 0) ? "é" : "a";  // two-byte scalars too
  publish("0.1.7", [&](nlohmann::json& m) { m["notes"] = notes; });
  auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  const std::string cut = (*answer)["notes"];
  EXPECT_EQ(runtime::utf8_scalar_count(cut), 5000u);
  EXPECT_TRUE(notes.starts_with(cut));

  publish("0.1.7", [](nlohmann::json& m) { m.erase("notes"); });
  answer = check();
  ASSERT_TRUE(answer) << answer.error();
  // A manifest without notes answers an empty text, not a missing field.
  EXPECT_EQ((*answer)["notes"], "");
}

TEST_F(UpdateTest, AConfigurationWithoutAnEndpointOrKeyCannotCheck) {
  publish("0.1.7");
  auto config = nlohmann::json::parse(settings_.config_text);
  // With the configured public key replaced by this text, the check answers the shell's generic
  // failure rather than one of the update texts.
  config["plugins"]["updater"]["pubkey"] = "bm90IGEga2V5";
  settings_.config_text = config.dump();
  EXPECT_EQ(check(), Answer(std::unexpected(std::string(shell::kGenericFailure))));
}

}  // namespace
}  // namespace orvane::updates::testing
