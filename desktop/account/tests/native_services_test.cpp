// reset_device, save_account_export and open_browser as the workspace calls them, through the
// command table, against the stand-in backend and a headless native layer whose save panel and
// browser the test answers.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/payment_links.h"
#include "core/provider_hosts.h"
#include "desktop/account/account_commands.h"
#include "desktop/account/account_export.h"
#include "desktop/account/device_reset.h"
#include "desktop/account/payment_link_opening.h"
#include "desktop/account/session_refresh.h"
#include "desktop/account/tests/command_fixture.h"
#include "desktop/native/native_drivers.h"
#include "desktop/shell/delivery_generation.h"
#include "desktop/shell/saved_record.h"
#include "platform/runtime/uuid.h"
#include "platform/shell/command_table.h"
#include "platform/shell/state_registry.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using test_backend::kActionRoute;
using testing::AccountCommandTest;
using testing::failure;

// Installs a headless surface whose save panels, save choice and browser answer the tests control,
// together with the fixture's keychain_.
class NativeServicesTest : public AccountCommandTest {
 protected:
  void SetUp() override {
    AccountCommandTest::SetUp();
    auto surface = std::make_unique<surface::HeadlessDriver>();
    surface_ = surface.get();
    native::install_native_drivers(
        {std::move(surface), std::make_unique<system::HeadlessDriver>(), keychain_});
  }

  // If the backend cannot give the payloads, the error is reported and an empty list is returned,
  // so the test goes on.
  std::vector<nlohmann::json> payloads(std::string_view action) {
    auto sent = backend_->action_payloads(action);
    EXPECT_TRUE(sent) << sent.error();
    return sent.value_or(std::vector<nlohmann::json>{});
  }
  // A copy of the saved record, taken under its lock.
  shell::Saved saved() { return *state_->saved.lock(); }
  bool delivery_enabled() {
    return shell::DeliveryGeneration::is_enabled(state_->delivery_generation.read());
  }

  surface::HeadlessDriver* surface_ = nullptr;
};

TEST_F(NativeServicesTest, AnUntrustedPageReachesNothing) {
  sign_in();
  // Only the page URL changes. A page outside the application's origin makes every command refuse
  // before it reaches the backend, a save panel or the browser.
  url_ = "https://example.com/";
  const std::string device = saved().device_id;
  EXPECT_EQ(call("reset_device", {{"expectedDeviceId", device}}), failure("Untrusted window."));
  EXPECT_EQ(call("save_account_export", {{"content", "{}"}}), failure("Untrusted window."));
  EXPECT_EQ(call("open_browser", {{"url", "https://example.com/"}, {"confirmed", true}}),
            failure("Untrusted window."));
  EXPECT_TRUE(backend_->log(kActionRoute).value().empty());
  EXPECT_TRUE(surface_->save_panels().empty());
  EXPECT_TRUE(surface_->opened_urls().empty());
  // The argument error still comes first.
  EXPECT_EQ(call("open_browser", {{"url", "https://example.com/"}}),
            failure(shell::argument_error("open_browser", "confirmed", "a boolean")));
}

// ---- reset_device

class ResetDeviceTest : public NativeServicesTest {
 protected:
  // Starts signed in, with an account id, delivery enabled in preferences, a last-ad time and
  // delivery enabled in the generation. That lets each test see what a reset changes and what it
  // keeps.
  void SetUp() override {
    NativeServicesTest::SetUp();
    sign_in();
    state_->saved.with([](shell::Saved& saved) {
      saved.account_id = "0b6f3c84-2d1e-4a7b-9c5f-8e2d1a3b4c5d";
      saved.preferences.enabled = true;
      saved.last_ad_shown_at_ms = 1'700'000'000'000;
    });
    ASSERT_TRUE(state_->delivery_generation.conditional_enable(state_->delivery_generation.read()));
    device_ = saved().device_id;
  }
  // Sets the backend's reply to the device_status action.
  void reply_status(nlohmann::json body) {
    ASSERT_TRUE(backend_->set_action_reply("device_status", 200, std::move(body)));
  }
  CommandResult reset(const std::string& expected) {
    return call("reset_device", {{"expectedDeviceId", expected}});
  }

  std::string device_;
};

TEST_F(ResetDeviceTest, ARevokedRegistrationGetsANewIdentityAndDeliveryStaysOff) {
  // The backend reports this device's registration revoked.
  reply_status({{"id", device_}, {"revoked_at", "2026-12-01T10:00:00Z"}});
  const shell::Saved before = saved();
  CommandResult answer = reset(device_);
  ASSERT_TRUE(answer) << answer.error();

  const std::string fresh = saved().device_id;
  EXPECT_NE(fresh, device_);
  // The new id parses as a UUID, its hyphenated form is exactly the saved text, and the high
  // nibble of byte 6 is 4, the UUID version-4 marker.
  auto parsed = runtime::Uuid::parse(fresh);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->hyphenated(), fresh);
  EXPECT_EQ(parsed->bytes()[6] >> 4, 4);
  EXPECT_EQ((*answer)["device_id"], fresh);

  // Only the device id and the enabled preference differ from before, and the same record is on
  // disk.
  shell::Saved expected = before;
  expected.device_id = fresh;
  expected.preferences.enabled = false;  // the pause saved it so
  EXPECT_EQ(saved(), expected);
  EXPECT_EQ(shell::read_saved_record_file(state_->saved_path), expected);
  EXPECT_FALSE(delivery_enabled());
  // One device_status request was sent, carrying the old id.
  const std::vector<nlohmann::json> sent{{{"id", device_}}};
  EXPECT_EQ(payloads("device_status"), sent);
}

TEST_F(ResetDeviceTest, RefusesUnlessTheBackendReportsThisRegistrationRevoked) {
  std::string upper = device_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string other = "9d7a1b2c-3e4f-4a5b-8c6d-7e8f9a0b1c2d";
  // A malformed id is a generic failure. A well-formed id other than the saved one, even one that
  // differs only in case, is refused without asking the backend. Any reply other than an object
  // with exactly this id and a text revoked_at counts as still active.
  const struct {
    const char* name;
    std::string expected;
    nlohmann::json reply;  // null: no backend call expected
    std::string_view text;
  } cases[] = {
      {"not a UUID", "device-1", nullptr, shell::kGenericFailure},
      {"upper case", upper, nullptr, kDeviceRegistrationChanged},
      {"another id", other, nullptr, kDeviceRegistrationChanged},
      {"still active",
       device_,
       {{"id", device_}, {"revoked_at", nullptr}},
       kRegistrationStillActive},
      {"no revocation", device_, {{"id", device_}}, kRegistrationStillActive},
      {"revoked_at not text",
       device_,
       {{"id", device_}, {"revoked_at", 5}},
       kRegistrationStillActive},
      {"another registration",
       device_,
       {{"id", other}, {"revoked_at", "x"}},
       kRegistrationStillActive},
      {"id in upper case", device_, {{"id", upper}, {"revoked_at", "x"}}, kRegistrationStillActive},
      {"not an object", device_, nlohmann::json::array({device_}), kRegistrationStillActive},
  };
  // The running count of expected device_status requests; it grows only for cases with a reply.
  std::size_t calls = 0;
  for (const auto& c : cases) {
    // Delivery is turned back on before each case, so each refusal can be checked for turning it
    // off.
    ASSERT_TRUE(state_->delivery_generation.conditional_enable(state_->delivery_generation.read()));
    if (!c.reply.is_null()) {
      reply_status(c.reply);
      ++calls;
    }
    EXPECT_EQ(reset(c.expected), failure(c.text)) << c.name;
    EXPECT_EQ(saved().device_id, device_) << c.name;
    EXPECT_EQ(payloads("device_status").size(), calls) << c.name;
    // Every refusal except the malformed-id case leaves delivery off, including those made without
    // asking the backend.
    if (c.text != shell::kGenericFailure) {
      EXPECT_FALSE(delivery_enabled()) << c.name;
    }
  }
}

TEST_F(ResetDeviceTest, TheBackendsErrorIsTheAnswer) {
  // The action route answers 403, and the backend's error string becomes the answer.
  ASSERT_TRUE(backend_->queue_fault(
      {{"route", kActionRoute}, {"status", 403}, {"body", {{"error", "device_not_found"}}}}));
  EXPECT_EQ(reset(device_), failure("device_not_found"));
  EXPECT_EQ(saved().device_id, device_);
}

// What changes while the backend is asked decides at the end.
TEST_F(ResetDeviceTest, AnIdReplacedMeanwhileOrAFailedWriteKeepsTheRecordAsItIs) {
  const std::string replaced = "9d7a1b2c-3e4f-4a5b-8c6d-7e8f9a0b1c2d";
  // A directory placed at the record path with a .tmp extension is used to block the write.
  std::filesystem::path blocker = state_->saved_path;
  blocker.replace_extension(".tmp");
  const struct {
    const char* name;
    std::function<void()> meanwhile;
    std::string expected_id;
    std::string_view text;
  } cases[] = {
      {"id replaced",
       [&] { state_->saved.with([&](shell::Saved& saved) { saved.device_id = replaced; }); },
       replaced, kDeviceRegistrationChanged},
      {"write blocked", [&] { std::filesystem::create_directories(blocker / "in-the-way"); },
       device_, shell::kGenericFailure},
  };
  reply_status({{"id", device_}, {"revoked_at", "2026-12-01T10:00:00Z"}});
  for (const auto& c : cases) {
    // Holds the next action request, so the change can be made while the request is in flight.
    ASSERT_TRUE(backend_->queue_fault({{"route", kActionRoute}, {"hold", true}}));
    auto answers = start_call("reset_device", {{"expectedDeviceId", device_}});
    ASSERT_TRUE(run_until_logged(kActionRoute, "held")) << c.name;
    // The record on disk before the change, to show afterwards that it was not rewritten.
    const shell::Saved on_file = shell::read_saved_record_file(state_->saved_path).value();
    c.meanwhile();
    ASSERT_TRUE(backend_->release_held());
    EXPECT_EQ(answer_of(answers), failure(c.text)) << c.name;
    EXPECT_EQ(saved().device_id, c.expected_id) << c.name;
    EXPECT_EQ(shell::read_saved_record_file(state_->saved_path), on_file) << c.name;
    // Restores the id for the next case.
    state_->saved.with([&](shell::Saved& saved) { saved.device_id = device_; });
  }
}

// ---- save_account_export

class SaveAccountExportTest : public NativeServicesTest {
 protected:
  void SetUp() override {
    NativeServicesTest::SetUp();
    sign_in();
    // account_access answers with the signed-in user, unrestricted.
    ASSERT_TRUE(backend_->set_action_reply("account_access", 200,
                                           {{"user_id", user_}, {"restricted", false}}));
  }
  CommandResult save(const std::string& content) {
    return call("save_account_export", {{"content", content}});
  }
  // A document of the signed-in account, with its own spacing, exactly `bytes` long.
  std::string document(std::size_t bytes = 0) {
    // Spaces are inserted after the opening brace to reach `bytes`. For example, asking for 30
    // bytes more than the base inserts 30 spaces. A size at or below the base's length leaves it
    // unchanged.
    std::string text = "{ \"format\":\"orvane-account-v1\",  \"user_id\": \"" + user_ + "\"}";
    if (bytes > text.size()) text.insert(1, bytes - text.size(), ' ');
    return text;
  }
  std::string file_text(const std::filesystem::path& path) {
    // Read as binary, so the saved bytes compare exactly, spacing included.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  const std::string user_ = "0b6f3c84-2d1e-4a7b-9c5f-8e2d1a3b4c5d";
};

TEST_F(SaveAccountExportTest, SavesTheTextAsReceivedAndACancelIsNoError) {
  const auto path = folder_.path() / "orvane-account.json";
  surface_->set_save_choice(path);
  EXPECT_EQ(save(document()), CommandResult(true));
  EXPECT_EQ(file_text(path), document());
  // One account_access request was sent, with an empty object.
  EXPECT_EQ(payloads("account_access"), std::vector<nlohmann::json>{nlohmann::json::object()});

  // With no path chosen, the panel counts as cancelled: the answer is false, not an error.
  surface_->set_save_choice(std::nullopt);
  EXPECT_EQ(save(document()), CommandResult(false));
  EXPECT_EQ(surface_->save_panels().size(), 2u);

  // A path inside a folder that does not exist makes the write fail.
  surface_->set_save_choice(folder_.path() / "missing-folder" / "export.json");
  EXPECT_EQ(save(document()), failure(kExportNotSaved));
}

TEST_F(SaveAccountExportTest, TheSizeLimitIsCheckedBeforeAnythingElse) {
  // One byte over the limit fails before the backend is asked. At the limit the check passes, the
  // backend is asked, and the panel with no choice is cancelled.
  EXPECT_EQ(save(document(kMaxAccountExportBytes + 1)), failure(kExportTooLarge));
  EXPECT_TRUE(payloads("account_access").empty());
  EXPECT_EQ(save(document(kMaxAccountExportBytes)), CommandResult(false));  // cancelled
  EXPECT_EQ(payloads("account_access").size(), 1u);
}

TEST_F(SaveAccountExportTest, OnlyADocumentOfTheSignedInAccountReachesTheSavePanel) {
  const struct {
    const char* name;
    std::string content;
    std::string_view text;
  } cases[] = {
      {"not JSON", "{\"format\":", shell::kGenericFailure},
      {"another format", R"({"format":"orvane-account-v2","user_id":")" + user_ + "\"}",
       kAccountChanged},
      {"no format", R"({"user_id":")" + user_ + "\"}", kAccountChanged},
      {"another account", R"({"format":"orvane-account-v1","user_id":"someone-else"})",
       kAccountChanged},
      {"no account", R"({"format":"orvane-account-v1"})", kAccountChanged},
      {"not an object", R"(["orvane-account-v1"])", kAccountChanged},
  };
  for (const auto& c : cases) EXPECT_EQ(save(c.content), failure(c.text)) << c.name;
  EXPECT_TRUE(surface_->save_panels().empty());
  // Every case except the unparsable one reached account_access, and none reached the save panel.
  EXPECT_EQ(payloads("account_access").size(), std::size(cases) - 1);  // JSON is read first
}

// ---- open_browser

class OpenBrowserTest : public NativeServicesTest {
 protected:
  void SetUp() override {
    NativeServicesTest::SetUp();
    sign_in();
  }
  // A checkout link prepared through the workspace's own action call.
  std::string prepare_link(const std::string& path = "/checkout/c-1?token=secret") {
    // The path carries a token, which AConfirmedLinkOpensOnceAndOnlyOnce checks stays out of the
    // log.
    std::string link = "https://" + std::string(core::kWhopHost) + path;
    EXPECT_TRUE(backend_->queue_action_reply("checkout", 200, {{"url", link}}));
    EXPECT_TRUE(call("api_call", {{"action", "checkout"}, {"payload", nlohmann::json::object()}}));
    return link;
  }
  CommandResult open(const std::string& link, bool confirmed = true) {
    return call("open_browser", {{"url", link}, {"confirmed", confirmed}});
  }
};

TEST_F(OpenBrowserTest, AConfirmedLinkOpensOnceAndOnlyOnce) {
  const std::string link = prepare_link();
  // An unconfirmed call is refused and does not spend the link.
  EXPECT_EQ(open(link, false), failure(kConfirmOpening));
  EXPECT_EQ(open(link), CommandResult(nullptr));
  // After one opening the link is spent.
  EXPECT_EQ(open(link), failure(core::kPaymentLinkGone));
  EXPECT_EQ(surface_->opened_urls(), std::vector<std::string>{link});
  // No log line may contain the token from the link's path.
  for (const std::string& line : state_->log.lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST_F(OpenBrowserTest, OfTwoCallsAtOnceForOneLinkOnlyOneOpensIt) {
  const std::string link = prepare_link();
  const nlohmann::json args = {{"url", link}, {"confirmed", true}};
  // Both calls are started before either answer is awaited, so they are in flight together.
  auto first = start_call("open_browser", args);
  auto second = start_call("open_browser", args);
  std::vector<CommandResult> answers{answer_of(first), answer_of(second)};
  EXPECT_EQ(std::ranges::count(answers, CommandResult(nullptr)), 1);
  EXPECT_EQ(std::ranges::count(answers, failure(core::kPaymentLinkGone)), 1);
  EXPECT_EQ(surface_->opened_urls(), std::vector<std::string>{link});
}

TEST_F(OpenBrowserTest, AnExpiredOrForeignLinkIsRefused) {
  const std::string expiring = prepare_link("/a");
  // Advances one millisecond past the link's lifetime.
  manual_clock_.advance(std::chrono::milliseconds(core::kPaymentLinkLifetimeMs + 1));
  EXPECT_EQ(open(expiring), failure(core::kPaymentLinkGone));

  const std::string earlier_session = prepare_link("/b");
  SessionCache next = cache();
  // A higher generation marks the link as prepared before a later sign-in.
  ++next.generation;  // another sign-in since
  set_cache(next);
  EXPECT_EQ(open(earlier_session), failure(core::kPaymentLinkGone));
  EXPECT_EQ(open("https://pay.example.com/"), failure(core::kUnsupportedBrowserDestination));
  EXPECT_EQ(open("not a url"), failure(core::kInvalidUrl));
  EXPECT_TRUE(surface_->opened_urls().empty());
}

TEST_F(OpenBrowserTest, WithoutAUsableSessionNothingIsTaken) {
  const std::string link = prepare_link();
  SessionCache signed_out = cache();
  const SessionCache signed_in = signed_out;
  // Without a session the call is refused. The final open shows the link was not taken.
  signed_out.session.reset();
  set_cache(signed_out);
  EXPECT_EQ(open(link), failure(kSignInToContinue));

  set_cache(signed_in);
  // A failed keychain read is refused the same way as having no session.
  state_->keychain_read_failed.store(true);
  EXPECT_EQ(open(link), failure(kSignInToContinue));

  state_->keychain_read_failed.store(false);
  // With the session back, the same link still opens, so the refusals above did not spend it.
  EXPECT_EQ(open(link), CommandResult(nullptr));
}

TEST_F(OpenBrowserTest, ALinkTheBrowserDidNotOpenIsSpent) {
  const std::string link = prepare_link();
  // A browser that does not open still spends the link.
  surface_->set_open_answer(false);
  EXPECT_EQ(open(link), failure("Could not open the browser."));
  surface_->set_open_answer(true);
  EXPECT_EQ(open(link), failure(core::kPaymentLinkGone));
}

}  // namespace
}  // namespace orvane::account
