// The sign-in pieces against the stand-in backend: the provider check, the browser's trip
// through the authorisation page to the loopback listener, and the PKCE grant. Backend
// exchanges are real (over TLS to the stand-in); the listener's limits and the sign-in window
// run on a ManualClock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/account/authorization_url.h"
#include "desktop/account/callback_listener.h"
#include "desktop/account/code_exchange.h"
#include "desktop/account/pkce.h"
#include "desktop/account/provider_settings.h"
#include "desktop/account/sign_in_texts.h"
#include "desktop/account/sign_in_window.h"
#include "desktop/account/testing/test_browser.h"
#include "platform/http/client.h"
#include "platform/runtime/manual_clock.h"
#include "platform/url/url.h"
#include "testing/backend/stand_in.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using test_backend::StandIn;
using testing::RawConnection;
using testing::Redirect;
using testing::run_until;
using testing::TestBrowser;

using ServeResult = std::expected<std::string, std::string>;

class SignInBackendTest : public ::testing::Test {
 protected:
  // release() leaves ownership with backend_, and TearDownTestSuite deletes it. If the start
  // fails, backend_ stays null and SetUp's check stops every test.
  static void SetUpTestSuite() {
    auto started = StandIn::start();
    ASSERT_TRUE(started) << started.error();
    backend_ = std::move(*started).release();
  }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(backend_, nullptr);
    ASSERT_TRUE(backend_->reset());
    auto client = http::Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    auto secrets = make_flow_secrets();
    ASSERT_TRUE(secrets);
    secrets_ = std::move(*secrets);
    // The listener uses loop_'s executor, so it accepts connections only while the loop is driven.
    auto bound = CallbackListener::bind(loop_.get_executor());
    ASSERT_TRUE(bound) << bound.error();
    listener_.emplace(std::move(*bound));
  }

  // The fetch runs as a coroutine on loop_, and its handler stores the result. If run_until gives
  // up first, the call records a failure and returns a cancelled error instead.
  http::Result<http::Response> fetch(http::Request request) {
    std::optional<http::Result<http::Response>> response;
    asio::co_spawn(
        loop_, client_->fetch(std::move(request)),
        [&](std::exception_ptr, http::Result<http::Response> r) { response = std::move(r); });
    EXPECT_TRUE(run_until(loop_, [&] { return response.has_value(); }));
    if (!response) return std::unexpected(http::Error{http::ErrorCode::cancelled, "no result"});
    return std::move(*response);
  }

  std::string address() const {
    auto built = authorization_url(backend_->base_url(), listener_->loopback_address(),
                                   secrets_.nonce, secrets_.challenge);
    EXPECT_TRUE(built) << built.error();
    return built.value_or("");
  }

  // Nothing is served until the loop is driven. The window's result lands in result_, which stays
  // empty until the serve ends.
  void start_window() {
    asio::co_spawn(loop_, serve_within_sign_in_window(clock_, *listener_, secrets_.callback_path()),
                   [this](std::exception_ptr, ServeResult r) { result_ = std::move(r); });
  }

  ServeResult wait_for_result() {
    EXPECT_TRUE(run_until(loop_, [&] { return result_.has_value(); }));
    return result_.value_or(std::unexpected(std::string("no result")));
  }

  // The code the authorisation page put in its redirect, read without visiting the listener.
  static std::string code_in(const Redirect& redirect) {
    // Redirect keeps host and target apart, so they are joined into a parsable URL. search()
    // starts with '?', which substr(1) drops. If no code field is present, the result is empty.
    auto target = url::parse("http://" + redirect.host + redirect.target);
    for (const auto& pair : url::form_urlencoded_parse(target->search().substr(1))) {
      if (pair.name == "code") return pair.value;
    }
    return "";
  }

  // The stand-in's own authorisation address with a challenge method of the test's choice.
  std::string address_with_method(std::string_view challenge, std::string_view method) const {
    std::vector<url::FormField> query = {
        {"provider", "google"},
        {"redirect_to", "http://" + listener_->loopback_address() + secrets_.callback_path()},
        {"code_challenge", std::string(challenge)}};
    // With an empty method the key is left out entirely, which is how the "no method" case sends
    // no method at all.
    if (!method.empty()) query.push_back({"code_challenge_method", std::string(method)});
    return backend_->base_url() + "/auth/v1/authorize?" + url::form_urlencoded_serialize(query);
  }

  http::Result<http::Response> exchange(std::string_view code, std::string_view verifier) {
    return fetch(
        code_exchange_request(backend_->base_url(), backend_->publishable_key(), code, verifier));
  }

  static StandIn* backend_;
  // Stays empty while the window is still serving; the tests check this to show that a visit did
  // not end the serve.
  std::optional<ServeResult> result_;
  asio::io_context loop_;
  // clock_ is built from loop_, so loop_ must be declared before it; members are initialised in
  // declaration order.
  runtime::ManualClock clock_{loop_};
  std::unique_ptr<http::Client> client_;
  FlowSecrets secrets_;
  std::optional<CallbackListener> listener_;
};

StandIn* SignInBackendTest::backend_ = nullptr;

// settings() sends a new request on every call. Each queued fault shapes the next settings reply:
// the string "true" counts as not enabled, a 503 as unavailable, and an unreadable body as a
// failure.
TEST_F(SignInBackendTest, ProviderCheckAcceptsOnlyTheJsonTrue) {
  const auto settings = [&] {
    return read_provider_settings(
        fetch(provider_settings_request(backend_->base_url(), backend_->publishable_key())));
  };
  EXPECT_TRUE(settings());
  ASSERT_TRUE(backend_->queue_fault(
      {{"route", test_backend::kSettingsRoute}, {"body", {{"external", {{"google", "true"}}}}}}));
  EXPECT_EQ(settings(), std::unexpected(std::string(kGoogleNotEnabled)));
  ASSERT_TRUE(backend_->queue_fault({{"route", test_backend::kSettingsRoute}, {"status", 503}}));
  EXPECT_EQ(settings(), std::unexpected(std::string(kSignInServiceUnavailable)));
  ASSERT_TRUE(backend_->queue_fault({{"route", test_backend::kSettingsRoute}, {"bad_body", true}}));
  EXPECT_EQ(settings(), std::unexpected(std::string(kSignInFailed)));

  // A request that is never answered fails at the client's own time-out.
  ASSERT_TRUE(backend_->queue_fault({{"route", test_backend::kSettingsRoute}, {"hang", true}}));
  // The request is spawned directly rather than through fetch(), because fetch() would block until
  // a result arrived and the clock could never be advanced.
  std::optional<std::expected<void, std::string>> hung;
  asio::co_spawn(
      loop_,
      client_->fetch(provider_settings_request(backend_->base_url(), backend_->publishable_key())),
      [&](std::exception_ptr, http::Result<http::Response> r) {
        hung = read_provider_settings(r);
      });
  // The log must show the request as hung before the clock moves, so the advance lands on a
  // request that is already in flight.
  ASSERT_TRUE(run_until(loop_, [&] {
    auto log = backend_->log(test_backend::kSettingsRoute);
    return log && log->back()["outcome"] == "hung";
  }));
  // No real time passes. Fifteen seconds on the manual clock is enough to pass the client's own
  // time-out, which then surfaces as kSignInFailed.
  clock_.advance(15s);
  ASSERT_TRUE(run_until(loop_, [&] { return hung.has_value(); }));
  EXPECT_EQ(*hung, std::unexpected(std::string(kSignInFailed)));

  auto log = backend_->log(test_backend::kSettingsRoute);
  ASSERT_TRUE(log);
  EXPECT_EQ((*log)[0]["apikey"], "ok");
}

TEST_F(SignInBackendTest, BrowserRedirectDeliversACodeThatExchangesForTokens) {
  TestBrowser browser(*backend_);
  auto redirect = browser.authorize(address());
  ASSERT_TRUE(redirect) << redirect.error();
  // The authorisation page must redirect to exactly the listener's loopback address.
  EXPECT_EQ(redirect->host, listener_->loopback_address());

  // The window starts before the browser follows the redirect, so the listener is serving when the
  // visit arrives.
  start_window();
  auto visit = TestBrowser::visit(*redirect);
  ASSERT_TRUE(visit) << visit.error();
  const ServeResult code = wait_for_result();
  ASSERT_TRUE(code) << code.error();
  // The test waits for the listener to close the connection, so received() holds the whole answer
  // before it is checked.
  ASSERT_TRUE(run_until(loop_, [&] { return visit->poll_closed(); }));
  EXPECT_TRUE(visit->received().starts_with("HTTP/1.1 200 OK\r\n"));

  auto tokens = read_code_exchange(exchange(*code, secrets_.verifier));
  ASSERT_TRUE(tokens) << tokens.error();
  EXPECT_TRUE((*tokens)["access_token"].is_string());
  EXPECT_TRUE((*tokens)["refresh_token"].is_string());
  EXPECT_EQ((*tokens)["expires_in"], 3600);

  // A code is good once.
  EXPECT_EQ(read_code_exchange(exchange(*code, secrets_.verifier)),
            std::unexpected(std::string(kExchangeNotVerified)));
}

TEST_F(SignInBackendTest, RefusalInTheBrowserEndsTheServe) {
  // The scripted authorisation page sends back an error instead of a code, which must end the
  // serve with the refusal text rather than leave it waiting.
  ASSERT_TRUE(backend_->script_authorize({{"redirect", "error"}}));
  TestBrowser browser(*backend_);
  auto redirect = browser.authorize(address());
  ASSERT_TRUE(redirect) << redirect.error();
  start_window();
  auto visit = TestBrowser::visit(*redirect);
  ASSERT_TRUE(visit);
  EXPECT_EQ(wait_for_result(), std::unexpected(std::string(kSignInRefusedInBrowser)));
}

// The first redirect carries no code, and the second is visited under a wrong Host header. Each
// must get a 404 and leave the serve running, so the later proper visit still delivers its code.
TEST_F(SignInBackendTest, BadHostAndEmptyRedirectKeepTheListenerWaiting) {
  TestBrowser browser(*backend_);
  ASSERT_TRUE(backend_->script_authorize({{"redirect", "none"}}));
  auto empty = browser.authorize(address());
  ASSERT_TRUE(empty) << empty.error();
  auto good = browser.authorize(address());
  ASSERT_TRUE(good) << good.error();
  start_window();

  // This uses the same port as the good redirect but the name localhost instead of the listener's
  // loopback address.
  const std::string bad_host = "localhost:" + std::to_string(good->port);
  for (const auto& [redirect, host] :
       {std::pair{&*empty, std::optional<std::string_view>()},
        std::pair{&*good, std::optional<std::string_view>(bad_host)}}) {
    auto visit = TestBrowser::visit(*redirect, host);
    ASSERT_TRUE(visit);
    ASSERT_TRUE(run_until(loop_, [&] { return visit->poll_closed(); }));
    EXPECT_TRUE(visit->received().starts_with("HTTP/1.1 404 Not Found\r\n"));
  }
  EXPECT_FALSE(result_);
  auto visit = TestBrowser::visit(*good);
  ASSERT_TRUE(visit);
  EXPECT_EQ(wait_for_result(), code_in(*good));
}

TEST_F(SignInBackendTest, BrowserThatWaitsThenNeverReturnsTimesOut) {
  TestBrowser browser(*backend_);
  auto redirect = browser.authorize(address());
  ASSERT_TRUE(redirect);
  start_window();
  auto silent = TestBrowser::connect_silently(*redirect);
  ASSERT_TRUE(silent);
  // Waits until two sleeps are pending, so the advance reaches timers that are already armed.
  ASSERT_TRUE(run_until(loop_, [&] { return clock_.pending_sleeps() == 2; }));
  // Passing the read limit closes the silent connection without an answer, but the window keeps
  // serving.
  clock_.advance(kCallbackReadLimit);
  ASSERT_TRUE(run_until(loop_, [&] { return silent->poll_closed(); }));
  EXPECT_TRUE(silent->closed_without_answer());

  // Counted from the start, the clock now stands at kSignInWindow minus 1 ms. The 20 ms real-time
  // run lets any due work happen, so an early end would show in result_.
  clock_.advance(kSignInWindow - kCallbackReadLimit - 1ms);
  run_until(
      loop_, [] { return false; }, 20ms);
  EXPECT_FALSE(result_);
  clock_.advance(1ms);
  EXPECT_EQ(wait_for_result(), std::unexpected(std::string(kSignInTimedOut)));
}

TEST_F(SignInBackendTest, AuthorisationPageTakesOnlyAnS256Challenge) {
  const std::string& challenge = secrets_.challenge;
  // The real challenge is 43 characters, so the first 42 are the base for the wrong-length, padded
  // and wrong-alphabet cases.
  const std::string head = challenge.substr(0, 42);
  struct Case {
    std::string name;
    std::string challenge;
    std::string method;
    bool redirects;
  };
  const std::vector<Case> cases = {
      {"s256", challenge, "s256", true},
      {"upper-case method", challenge, "S256", true},
      {"plain", secrets_.verifier, "plain", false},
      {"plain, 43 characters", challenge, "plain", false},
      {"no method", challenge, "", false},
      {"42 characters", head, "s256", false},
      {"44 characters", challenge + "A", "s256", false},
      {"padded", head + "=", "s256", false},
      {"standard alphabet", head + "+", "s256", false},
      {"the verifier itself", secrets_.verifier, "s256", false},
  };
  for (const Case& given : cases) {
    auto reply = backend_->browse(address_with_method(given.challenge, given.method));
    ASSERT_TRUE(reply) << given.name << ": " << reply.error();
    if (given.redirects) {
      EXPECT_EQ(reply->status, 302) << given.name;
      continue;
    }
    // Refused on the page itself: the browser shows it and never comes back with a code.
    EXPECT_EQ(reply->status, 400) << given.name;
    EXPECT_FALSE(reply->header("location")) << given.name;
    EXPECT_EQ(nlohmann::json::parse(reply->body)["error_code"], "validation_failed") << given.name;
  }
}

TEST_F(SignInBackendTest, PkceGrantRefusesAWrongVerifierAndAnExpiredCode) {
  struct Case {
    std::string name;
    std::int64_t seconds_later;  // on the stand-in's clock, after the redirect
    std::string verifier;
    int status;
    std::string error_code;
  };
  const std::vector<Case> cases = {
      {"at once", 0, secrets_.verifier, 200, ""},
      {"on its last second", 300, secrets_.verifier, 200, ""},
      {"a second too late", 301, secrets_.verifier, 422, "flow_state_expired"},
      {"wrong verifier", 0, std::string(96, 'a'), 400, "bad_code_verifier"},
  };
  TestBrowser browser(*backend_);
  ASSERT_TRUE(backend_->set_clock(1'900'000'000));
  for (const Case& given : cases) {
    auto redirect = browser.authorize(address());
    ASSERT_TRUE(redirect) << given.name << ": " << redirect.error();
    ASSERT_TRUE(backend_->advance_clock(given.seconds_later));
    auto reply = exchange(code_in(*redirect), given.verifier);
    ASSERT_TRUE(reply) << given.name;
    EXPECT_EQ(reply->status, given.status) << given.name;
    if (given.error_code.empty()) continue;
    EXPECT_EQ(read_code_exchange(reply), std::unexpected(std::string(kExchangeNotVerified)))
        << given.name;
    EXPECT_EQ(nlohmann::json::parse(reply->body)["error_code"], given.error_code) << given.name;
  }
}

}  // namespace
}  // namespace orvane::account
