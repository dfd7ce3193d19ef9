// api_call and session_set as the workspace calls them, through the command table, against the
// stand-in backend. session_set runs the whole of applying a session: the real pause, the
// main-thread hide, the user endpoint, the Keychain and, for the same account, enabling.
#include "desktop/account/account_commands.h"

#include <memory>
#include <vector>

#include "desktop/account/tests/command_fixture.h"
#include "desktop/account/token_session.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/delivery_generation.h"
#include "platform/runtime/uuid.h"
#include "platform/shell/command_table.h"
#include "platform/shell/state_registry.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using test_backend::kActionRoute;
using test_backend::kTokenRoute;
using test_backend::kUserRoute;
using testing::AccountCommandTest;
using testing::failure;

class AccountCommandsTest : public AccountCommandTest {
 protected:
  std::size_t logged(std::string_view route) {
    auto entries = backend_->log(route);
    EXPECT_TRUE(entries) << entries.error();
    return entries ? entries->size() : 0;
  }
};

// A second registration into the fixture's table must come back false. From the trusted page
// google_cancel answers null. Once the page is an ordinary web address, both Google commands fail
// with "Untrusted window.".
TEST_F(AccountCommandsTest, RegistersEachCommandOnceAndAdmitsOnlyTheMainWindow) {
  EXPECT_FALSE(register_account_commands(table_));
  sign_in();
  EXPECT_EQ(call("google_cancel", nlohmann::json::object()), CommandResult(nullptr));
  // Switching the page address to a web origin is what makes the caller untrusted for the calls
  // below.
  url_ = "https://example.com/";
  for (const char* name : {"google_sign_in", "google_cancel"}) {
    EXPECT_EQ(call(name, nlohmann::json::object()), failure("Untrusted window.")) << name;
  }
  EXPECT_TRUE(backend_->log().value().empty());
}

// ---- api_call

// A JSON string whose compact text is exactly `bytes` long (two quotes included).
nlohmann::json payload_of(std::size_t bytes) { return std::string(bytes - 2, 'a'); }

// Traces the order of checks. A missing payload is reported even from an untrusted page, so
// arguments are parsed first. Then come the window, the action's type, the exact action name and
// finally the payload size. Nothing is sent in any of these cases.
TEST_F(AccountCommandsTest, ApiCallChecksInOrderAndSendsNothingWhenOneFails) {
  sign_in();
  const std::string missing_payload = shell::argument_error("api_call", "payload", "a value");
  url_ = "https://example.com/";  // an untrusted page
  EXPECT_EQ(call("api_call", {{"action", "me"}}), failure(missing_payload));
  // With the payload present and the page untrusted, the window error wins over the misspelt name
  // "me ".
  EXPECT_EQ(call("api_call", {{"action", "me "}, {"payload", nullptr}}),
            failure("Untrusted window."));

  url_ = "orvane://localhost/index.html";
  EXPECT_EQ(call("api_call", {{"action", 7}, {"payload", nullptr}}),
            failure(shell::argument_error("api_call", "action", "a string")));
  // Names are matched exactly: a change of case or one extra space is enough to make the action
  // unsupported.
  for (const char* near_miss : {"Me", "me ", "ME", " me"}) {
    EXPECT_EQ(call("api_call", {{"action", near_miss}, {"payload", nullptr}}),
              failure("Unsupported command."))
        << near_miss;
  }
  // An unknown name with an oversized payload still gives "Unsupported command.", so the name is
  // checked before the size.
  EXPECT_EQ(call("api_call", {{"action", "nope"}, {"payload", payload_of(3'000'001)}}),
            failure("Unsupported command."));
  // A known action whose payload is one byte over 3,000,000 is refused as too large.
  EXPECT_EQ(call("api_call", {{"action", "support_create"}, {"payload", payload_of(3'000'001)}}),
            failure("Request too large."));
  EXPECT_EQ(logged(kActionRoute), 0u);
}

TEST_F(AccountCommandsTest, ApiCallSendsAPayloadOfExactlyTheLimitAndPassesTheReplyOn) {
  sign_in();
  ASSERT_TRUE(backend_->set_action_reply("support_create", 200, {{"ticket", "t-1"}}));
  ASSERT_TRUE(backend_->set_action_reply("history_page", 200, nlohmann::json::object()));
  EXPECT_EQ(call("api_call", {{"action", "support_create"}, {"payload", payload_of(3'000'000)}}),
            CommandResult(nlohmann::json{{"ticket", "t-1"}}));
  EXPECT_EQ(call("api_call", {{"action", "history_page"}, {"payload", nullptr}}),
            CommandResult(nlohmann::json::object()));
  auto entries = backend_->log(kActionRoute).value();
  ASSERT_EQ(entries.size(), 2u);
  // 3,000,000 bytes of JSON less the two quotes leaves 2,999,998 characters in the string the
  // backend received.
  EXPECT_EQ(entries[0]["payload"].get<std::string>().size(), 2'999'998u);
  // A null payload reaches the backend as null, not as an empty object.
  EXPECT_TRUE(entries[1]["payload"].is_null());
}

// Under a system version the gate refuses, offer_open and growth_discovery fail with the gate's
// own text and send nothing. history_page still goes through. The expiry of UINT64_MAX / 2 keeps
// the session far from expiring.
TEST_F(AccountCommandsTest, ApiCallHoldsOnlyTheGatedActionsUnderAnUnsupportedSystem) {
  auto tokens = backend_->create_session().value();
  build_state(
      Session{tokens.access_token, tokens.refresh_token, UINT64_MAX / 2, backend_->base_url()}, 7,
      [](shell::AppStateInit& init) {
        init.macos_gate = shell::decide_macos_gate(true, shell::OsVersion{14, 8, 8});
      });
  // The expected text is taken from the gate itself, so the test does not restate the message.
  const std::string below = shell::macos_version_gate(state_->macos_gate);
  EXPECT_EQ(call("api_call", {{"action", "offer_open"}, {"payload", nullptr}}), failure(below));
  EXPECT_EQ(call("api_call", {{"action", "growth_discovery"}, {"payload", nullptr}}),
            failure(below));
  EXPECT_EQ(logged(kActionRoute), 0u);
  EXPECT_TRUE(call("api_call", {{"action", "history_page"}, {"payload", nullptr}}));
  // Exactly one request was sent, and it was the ungated history_page.
  EXPECT_EQ(logged(kActionRoute), 1u);
}

// A refused action's body error code (here a 403 with "restricted_account") is the command's
// failure text as it stands.
TEST_F(AccountCommandsTest, ApiCallGivesTheBackendsErrorCodeUnchanged) {
  sign_in();
  ASSERT_TRUE(backend_->queue_fault(
      {{"route", kActionRoute}, {"status", 403}, {"body", {{"error", "restricted_account"}}}}));
  EXPECT_EQ(call("api_call", {{"action", "withdraw"}, {"payload", {{"amount", 5}}}}),
            failure("restricted_account"));
}

// This binary links the whole account side, as the program does: the code that ends a
// rejected session and the sign-in's own "Invalid session." live in separate files and must
// each keep their own text. Literal texts: a shared name would hide a mix-up.
TEST_F(AccountCommandsTest, ARejectedSessionAndAnIncompleteSignInKeepTheirOwnTexts) {
  // Two roads to a rejected session: the token endpoint refusing the grant for a session with 30
  // seconds left, and an action refused both before and after a refresh. Both must give
  // "invalid_session", while an empty token reply at sign-in gives "Invalid session.".
  struct Case {
    const char* name;
    std::int64_t seconds_left;
    std::vector<nlohmann::json> faults;
  } cases[] = {
      {"the token endpoint refuses the grant",
       30,
       {{{"route", kTokenRoute}, {"status", 400}, {"body", {{"error_code", "bad_jwt"}}}}}},
      {"the action is rejected again after a refresh",
       3600,
       {{{"route", kActionRoute}, {"status", 401}, {"body", {{"error", "invalid_session"}}}},
        {{"route", kActionRoute}, {"status", 401}, {"body", {{"error", "invalid_session"}}}}}},
  };
  // sign_in builds a new AppState for each case, so the second case does not start from the first
  // one's ended session.
  for (const Case& c : cases) {
    sign_in(c.seconds_left);
    for (const auto& fault : c.faults) ASSERT_TRUE(backend_->queue_fault(fault)) << c.name;
    EXPECT_EQ(call("api_call", {{"action", "me"}, {"payload", nullptr}}),
              failure("invalid_session"))
        << c.name;
  }
  // session_from_token_reply on an empty object yields the sign-in's own text, not the
  // rejected-session code.
  EXPECT_EQ(session_from_token_reply(nlohmann::json::object(), clock().wall_now(), "b"),
            std::unexpected(std::string("Invalid session.")));
}

// ---- session_set

class SessionSetTest : public AccountCommandsTest {
 protected:
  // The saved record and a signed-in session of the stand-in, then a second session to apply.
  void prepare(std::optional<std::string> saved_account, bool saved_enabled) {
    // previous_ is the session in place before session_set. expect_previous_session_kept compares
    // against it.
    previous_ = sign_in();
    state_->saved.with([&](shell::Saved& saved) {
      saved.account_id = saved_account;
      saved.preferences.enabled = saved_enabled;
      saved.last_ad_shown_at_ms = 1'700'000'000'000;
    });
    *state_->last_shown.lock() = shell::LastShown{true, 5, 7};
    state_->keychain_read_failed.store(true);
  }
  Session new_session(const std::string& user_id) {
    auto tokens = backend_->create_session({{"user_id", user_id}}).value();
    return Session{tokens.access_token, tokens.refresh_token, 4'000'000'000,
                   "https://another-project.example"};
  }
  CommandResult set(const Session& session) { return call("session_set", session_args(session)); }
  static nlohmann::json session_args(const Session& session) {
    return {{"session",
             {{"access_token", session.access_token},
              {"refresh_token", session.refresh_token},
              {"expires_at", session.expires_at},
              {"project_url", session.project_url}}}};
  }
  // Copies the saved record under its lock, so each call reads the current value.
  shell::Saved saved() { return *state_->saved.lock(); }
  // The prior session is still in the cache under generation 7 and still in the Keychain.
  void expect_previous_session_kept() {
    EXPECT_EQ(cache().session, previous_);
    EXPECT_EQ(cache().generation, 7u);
    EXPECT_EQ(keychain_session(), previous_);
  }

  const std::string account_ = "0b6f3c84-2d1e-4a7b-9c5f-8e2d1a3b4c5d";
  Session previous_;
};

// Same saved account: the device id is kept, the account is enabled again and the last-ad time is
// kept. One "Ads enabled." event is sent and one register_device action goes out. The cache moves
// from generation 7 to 8.
TEST_F(SessionSetTest, TheSameAccountKeepsTheDeviceAndIsEnabledAgain) {
  prepare(account_, true);
  Session session = new_session(account_);
  EXPECT_EQ(set(session), CommandResult(nullptr));

  Session stored = session;
  stored.project_url = backend_->base_url();
  EXPECT_EQ(keychain_session(), stored);
  EXPECT_EQ(cache().session, stored);
  EXPECT_EQ(cache().generation, 8u);
  EXPECT_FALSE(cache().pending_save);
  // The successful Keychain write cleared the read-failure flag set in prepare.
  EXPECT_FALSE(state_->keychain_read_failed.load());

  EXPECT_EQ(saved().device_id, "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13");
  EXPECT_TRUE(saved().preferences.enabled);
  EXPECT_EQ(saved().last_ad_shown_at_ms, 1'700'000'000'000u);
  EXPECT_TRUE(shell::DeliveryGeneration::is_enabled(state_->delivery_generation.read()));
  EXPECT_EQ(engine_messages(), std::vector<std::string>{"Ads enabled."});
  EXPECT_TRUE(logged_message("session saved in Keychain"));

  // The only action request is register_device.
  auto registered = backend_->log(kActionRoute).value();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0]["action"], "register_device");
}

// With another saved account or none, the record takes the new account and a fresh UUID device id.
// It is saved as disabled with the last-ad time at 0, and last_shown is cleared. Delivery is not
// enabled, no engine event is sent, and no action request goes out over both passes.
TEST_F(SessionSetTest, AnotherOrNoSavedAccountGetsANewDeviceAndStaysPaused) {
  for (std::optional<std::string> saved_account :
       {std::optional<std::string>("7c1d9e2a-3b4f-4c5d-8e6f-a1b2c3d4e5f6"),
        std::optional<std::string>()}) {
    prepare(saved_account, true);
    EXPECT_EQ(set(new_session(account_)), CommandResult(nullptr));

    shell::Saved now = saved();
    EXPECT_EQ(now.account_id, account_);
    EXPECT_NE(now.device_id, "3f0e7c1a-54b2-4d8e-9a61-0c2f5b7d9e13");
    // The new device id must parse and re-print identically, so it is stored in canonical
    // hyphenated form.
    auto device = runtime::Uuid::parse(now.device_id);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->hyphenated(), now.device_id);
    // The high four bits of byte 6 hold the UUID version, which must be 4.
    EXPECT_EQ(device->bytes()[6] >> 4, 4);  // version 4
    EXPECT_FALSE(now.preferences.enabled);
    EXPECT_EQ(now.last_ad_shown_at_ms, 0u);
    // The record on disk equals the one in memory, so the change was written out.
    EXPECT_EQ(shell::read_saved_record_file(state_->saved_path), now);
    EXPECT_FALSE(state_->last_shown.lock()->present);
    EXPECT_FALSE(shell::DeliveryGeneration::is_enabled(state_->delivery_generation.read()));
    EXPECT_TRUE(engine_messages().empty());
    EXPECT_EQ(cache().generation, 8u);
  }
  EXPECT_EQ(logged(kActionRoute), 0u);
}

// Each failure at the user endpoint maps to its text: 401 or 403 give "Invalid session.", other
// statuses the retry text, and a body that is not an object or lacks a string id "Invalid
// account.". A non-JSON body, a non-UUID id or a dropped connection give the generic text. In
// every case delivery was already paused and saved as disabled, and the Keychain is untouched.
TEST_F(SessionSetTest, AFailureBeforeTheKeychainKeepsThePreviousSessionAfterPausing) {
  struct Case {
    const char* what;
    nlohmann::json fault;  // for the user endpoint; null: none
    std::string expected;
  };
  const Case cases[] = {
      {"refused (403)", {{"status", 403}, {"body", {{"msg", "no"}}}}, "Invalid session."},
      {"refused (401)", {{"status", 401}, {"body", nlohmann::json::object()}}, "Invalid session."},
      {"another status",
       {{"status", 502}, {"body", nlohmann::json::object()}},
       "Sign-in service is temporarily unavailable. Please retry."},
      {"a body that is not JSON",
       {{"status", 200}, {"body_text", "<html>"}},
       "The operation could not be completed."},
      {"no id text", {{"status", 200}, {"body", {{"id", 12}}}}, "Invalid account."},
      {"a reply that is no object", {{"status", 200}, {"body", {1, 2}}}, "Invalid account."},
      {"an id that is no UUID",
       {{"status", 200}, {"body", {{"id", "not-a-uuid"}}}},
       "The operation could not be completed."},
      {"no connection", {{"drop", true}}, "The operation could not be completed."},
  };
  for (const Case& c : cases) {
    prepare(account_, true);
    // A copy of the case's fault, so the route can be added without changing the table.
    nlohmann::json fault = c.fault;
    fault["route"] = kUserRoute;
    ASSERT_TRUE(backend_->queue_fault(fault));
    EXPECT_EQ(set(new_session(account_)), failure(c.expected)) << c.what;
    expect_previous_session_kept();
    // prepare saved the account as enabled, so a disabled record shows the pause happened before
    // the failure.
    EXPECT_FALSE(saved().preferences.enabled) << c.what << ": paused and saved as disabled";
    EXPECT_EQ(saved().account_id, account_);
    EXPECT_TRUE(state_->keychain_read_failed.load()) << c.what;
  }
}

// An empty access token, or a refresh token of 16,385 characters, is refused as "Invalid session."
// before the user endpoint is asked. The prior session stays.
TEST_F(SessionSetTest, TokensOutOfBoundsAreRefusedWithoutAsking) {
  for (auto spoil : {+[](Session& s) { s.access_token.clear(); },
                     +[](Session& s) { s.refresh_token = std::string(16'385, 'r'); }}) {
    prepare(account_, false);
    Session session = new_session(account_);
    spoil(session);
    EXPECT_EQ(set(session), failure("Invalid session."));
    expect_previous_session_kept();
  }
  // Across both cases the user endpoint was never called.
  EXPECT_EQ(logged(kUserRoute), 0u);
}

// Each keyring write failure gives its own text and keeps the prior session and generation, with
// no enable and no engine event. Once writes succeed again, the same kind of sign-in is applied.
TEST_F(SessionSetTest, AKeychainFailureKeepsThePreviousSessionAndGeneration) {
  struct Case {
    secrets::Status failure;
    std::string_view text;
  } cases[] = {
      {secrets::Status::unavailable, "Could not save the session in the keyring."},
      {secrets::Status::absent,
       "No keyring service is running, so orvane cannot keep your sign-in. Start your desktop's "
       "keyring (for example GNOME Keyring) and try again."},
  };
  for (const Case& c : cases) {
    prepare(account_, true);
    keychain_->fail_writes(c.failure);
    EXPECT_EQ(set(new_session(account_)), failure(std::string(c.text)));
    // Writes are allowed again before the checks, the next case's prepare and the final sign-in.
    keychain_->fail_writes(std::nullopt);
    expect_previous_session_kept();
    EXPECT_FALSE(saved().preferences.enabled);
    EXPECT_TRUE(engine_messages().empty());
  }
  // Once the keyring answers, the same sign-in goes through.
  Session session = new_session(account_);
  EXPECT_EQ(set(session), CommandResult(nullptr));
  EXPECT_EQ(keychain_session()->access_token, session.access_token);
}

// The user check is held while delivery is paused, then released. The session is still applied
// (generation 8), but the pause wins: delivery stays off, no "Ads enabled." event is sent and no
// device is registered.
TEST_F(SessionSetTest, APauseWhileTheTokensAreCheckedBlocksTheEnable) {
  prepare(account_, true);
  ASSERT_TRUE(backend_->queue_fault({{"route", kUserRoute}, {"hold", true}}));
  auto answers = start_call("session_set", session_args(new_session(account_)));
  ASSERT_TRUE(run_until_logged(kUserRoute, "held"));
  ASSERT_TRUE(shell::pause_delivery(state_));
  ASSERT_TRUE(backend_->release_held());

  EXPECT_EQ(answer_of(answers), CommandResult(nullptr));
  EXPECT_EQ(cache().generation, 8u) << "the session is applied";
  EXPECT_FALSE(shell::DeliveryGeneration::is_enabled(state_->delivery_generation.read()));
  EXPECT_TRUE(engine_messages().empty());
  EXPECT_EQ(logged(kActionRoute), 0u) << "no device registration";
}

// Malformed sessions are refused with the argument error before anything else happens. The cases
// are null, missing, a three-element array, an object with only an access token, and an array with
// a fractional expiry. The delivery generation is unchanged and the record stays enabled.
TEST_F(SessionSetTest, ABadSessionArgumentIsRefusedBeforeAnything) {
  prepare(account_, true);
  const std::uint64_t generation = state_->delivery_generation.read();
  const std::string refused = shell::argument_error("session_set", "session", "a session");
  for (nlohmann::json args : {nlohmann::json{{"session", nullptr}}, nlohmann::json::object(),
                              nlohmann::json{{"session", {"a", "r", 1}}},
                              nlohmann::json{{"session", {{"access_token", "a"}}}},
                              nlohmann::json{{"session", {"a", "r", 1.5, "u"}}}}) {
    EXPECT_EQ(call("session_set", args), failure(refused)) << args.dump();
  }
  EXPECT_EQ(state_->delivery_generation.read(), generation) << "nothing paused";
  EXPECT_TRUE(saved().preferences.enabled);
  expect_previous_session_kept();

  // The array form is a session too.
  url_ = "https://example.com/";
  Session session = new_session(account_);
  // A well-formed array from an untrusted page fails on the window rather than the argument, which
  // shows the array form parses.
  EXPECT_EQ(call("session_set", {{"session",
                                  {session.access_token, session.refresh_token, session.expires_at,
                                   session.project_url}}}),
            failure("Untrusted window."));
  EXPECT_EQ(state_->delivery_generation.read(), generation);
}

}  // namespace
}  // namespace orvane::account
