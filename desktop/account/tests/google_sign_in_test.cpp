// google_sign_in and google_cancel over a headless application state against the stand-in
// backend, with the test browser following the authorisation page to the loopback listener.
// Tasks run on the test's thread, which is also the headless main thread; limits run on a
// ManualClock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/account/google_sign_in.h"
#include "desktop/account/sign_in_browser.h"
#include "desktop/account/sign_in_texts.h"
#include "desktop/account/sign_in_window.h"
#include "desktop/account/testing/test_browser.h"
#include "desktop/native/native_drivers.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"
#include "testing/backend/stand_in.h"

namespace orvane::account {
namespace {

using test_backend::StandIn;
using testing::RawConnection;
using testing::TestBrowser;

// Each test builds a new AppState against a backend shared by the whole suite. Applying the
// session is replaced by a recorder. The browser opening goes through the application's own opener
// onto a headless surface that records the URLs.
class GoogleSignInTest : public ::testing::Test {
 protected:
  // The backend is started once for the suite and kept as a raw pointer, which TearDownTestSuite
  // deletes.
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
    // The shared backend is reset before each test, so faults, scripts and logs from one test do
    // not reach the next.
    ASSERT_TRUE(backend_->reset());
    // The client trusts the backend's CA PEM in addition to its usual roots, so TLS to the test
    // backend verifies.
    auto client = http::Client::create(clock_, {.extra_roots_pem = backend_->ca_pem()});
    ASSERT_TRUE(client) << client.error();
    auto init = shell::testing::headless_state_init(app_, clock_, loop_.get_executor(),
                                                    std::filesystem::temp_directory_path());
    init.backend_base = backend_->base_url();
    init.publishable_key = backend_->publishable_key();
    init.backend_client = std::move(*client);
    state_ = std::make_shared<shell::AppState>(std::move(init));

    // Each session handed over is recorded in applied_. The answer is apply_result_, which a test
    // sets to an error before starting the sign-in to make applying fail.
    seams_.apply_session =
        [this](std::shared_ptr<shell::AppState>,
               Session session) -> asio::awaitable<std::expected<void, std::string>> {
      applied_.push_back(std::move(session));
      co_return apply_result_;
    };
    // The application's own opening, over a headless native layer that records the URLs.
    auto surface = std::make_unique<surface::HeadlessDriver>();
    // The pointer is taken before the driver is moved into the native layer, so tests can still
    // set its answers and read its opened URLs.
    surface_ = surface.get();
    native::install_native_drivers({std::move(surface), std::make_unique<system::HeadlessDriver>(),
                                    std::make_shared<secrets::MemoryStore>()});
    seams_.open_sign_in_url = open_sign_in_url_in_browser;
  }

  const std::vector<std::string>& opened() const { return surface_->opened_urls(); }

  // The exception pointer is ignored here. ASignInThatThrowsStillFreesTheSlot spawns with its own
  // handler to see it.
  void start_sign_in(std::optional<SignInAnswer>& answer) {
    asio::co_spawn(loop_, google_sign_in(state_, seams_),
                   [&answer](std::exception_ptr, SignInAnswer a) { answer = std::move(a); });
  }
  void start_sign_in() { start_sign_in(answer_); }

  // If no answer comes, the result is a "no answer" failure, so the test's comparison fails
  // instead of the optional throwing.
  SignInAnswer cancel() {
    std::optional<SignInAnswer> cancelled;
    asio::co_spawn(loop_, google_cancel(state_),
                   [&](std::exception_ptr, SignInAnswer a) { cancelled = std::move(a); });
    EXPECT_TRUE(run_until([&] { return cancelled.has_value(); }));
    return cancelled.value_or(std::unexpected(std::string("no answer")));
  }

  // Runs the tasks and the main thread until `ready`.
  bool run_until(const std::function<bool()>& ready) {
    // Each turn also runs the headless main thread's queue. The browser opening waits there and
    // would otherwise never run.
    return testing::run_until(loop_, [&] {
      app_->dispatcher.run_pending();
      return ready();
    });
  }

  SignInAnswer wait_for_answer() {
    EXPECT_TRUE(run_until([&] { return answer_.has_value(); }));
    return answer_.value_or(std::unexpected(std::string("no answer")));
  }

  // Waits for exactly one opened URL, then has the test browser follow it through the backend's
  // authorisation page. The redirect it returns points at the flow's loopback listener and carries
  // its port.
  testing::Redirect redirect_of_opened_browser() {
    EXPECT_TRUE(run_until([&] { return opened().size() == 1; }));
    auto redirect = TestBrowser(*backend_).authorize(opened().at(0));
    EXPECT_TRUE(redirect) << redirect.error();
    return redirect.value_or(testing::Redirect{});
  }

  // The slot holds the flow in progress, and it is read under its own guard.
  bool slot_empty() {
    return !state_->pending_google.with([](auto& slot) { return slot.has_value(); });
  }

  static StandIn* backend_;
  asio::io_context loop_;
  runtime::ManualClock clock_{loop_};
  std::shared_ptr<shell::testing::HeadlessApp> app_ =
      std::make_shared<shell::testing::HeadlessApp>();
  std::shared_ptr<shell::AppState> state_;
  GoogleSignInSeams seams_;
  std::vector<Session> applied_;
  // Default-constructed, so applying succeeds unless a test sets an error.
  std::expected<void, std::string> apply_result_;
  surface::HeadlessDriver* surface_ = nullptr;
  std::optional<SignInAnswer> answer_;
};

StandIn* GoogleSignInTest::backend_ = nullptr;

TEST_F(GoogleSignInTest, SignsInThroughTheBrowserAndAppliesTheSession) {
  start_sign_in();
  const auto redirect = redirect_of_opened_browser();
  auto visit = TestBrowser::visit(redirect);
  ASSERT_TRUE(visit);
  // A successful sign-in answers JSON null.
  EXPECT_EQ(wait_for_answer(), nlohmann::json(nullptr));

  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_FALSE(applied_[0].access_token.empty());
  EXPECT_FALSE(applied_[0].refresh_token.empty());
  // The expiry is the clock's wall time floored to whole seconds plus 3600. For example, a wall
  // time of 1000.7 s gives 4600.
  const auto now = std::chrono::floor<std::chrono::seconds>(clock_.wall_now().time_since_epoch());
  EXPECT_EQ(applied_[0].expires_at, static_cast<std::uint64_t>(now.count()) + 3600);
  EXPECT_EQ(applied_[0].project_url, backend_->base_url());
  EXPECT_EQ(app_->reveals(), 1);
  EXPECT_TRUE(slot_empty());

  // The test browser's connection closes only after the listener has answered, so the reply is
  // read once it has closed.
  ASSERT_TRUE(run_until([&] { return visit->poll_closed(); }));
  EXPECT_TRUE(visit->received().starts_with("HTTP/1.1 200 OK\r\n"));
  // A refused connection to the same port shows the listener was shut when the flow ended.
  EXPECT_FALSE(RawConnection::open(redirect.port)) << "the listener outlived the flow";
  // The code was exchanged exactly once, and the backend accepted it.
  auto exchanges = backend_->log(test_backend::kTokenRoute);
  ASSERT_TRUE(exchanges);
  ASSERT_EQ(exchanges->size(), 1u);
  EXPECT_EQ((*exchanges)[0]["status"], 200);
}

// Other local tools may have set many cookies for 127.0.0.1, which the browser sends with the
// callback whatever the port: the sign-in goes through all the same.
TEST_F(GoogleSignInTest, ACallbackCarryingTwentyKilobytesOfCookiesSignsIn) {
  start_sign_in();
  const auto redirect = redirect_of_opened_browser();
  // The callback carries 20 000 bytes of cookies. The listener must still read the whole request,
  // finish the sign-in and answer 200.
  auto visit = TestBrowser::visit(redirect, std::nullopt, testing::cookies_of_bytes(20'000));
  ASSERT_TRUE(visit);
  EXPECT_EQ(wait_for_answer(), nlohmann::json(nullptr));
  ASSERT_EQ(applied_.size(), 1u);
  ASSERT_TRUE(run_until([&] { return visit->poll_closed(); }));
  EXPECT_TRUE(visit->received().starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(GoogleSignInTest, SecondSignInIsRefusedAndLeavesTheFirstAlone) {
  start_sign_in();
  // Waiting for the first URL ensures the first flow holds the slot before the second one starts.
  ASSERT_TRUE(run_until([&] { return opened().size() == 1; }));
  std::optional<SignInAnswer> second;
  start_sign_in(second);
  ASSERT_TRUE(run_until([&] { return second.has_value(); }));
  // The refusal leaves the first flow alone: it has no answer yet and its slot is still taken.
  EXPECT_EQ(*second, std::unexpected(std::string(kSignInAlreadyRunning)));
  EXPECT_FALSE(answer_);
  EXPECT_FALSE(slot_empty());

  // The first flow then finishes normally through its own redirect.
  auto visit = TestBrowser::visit(redirect_of_opened_browser());
  ASSERT_TRUE(visit);
  EXPECT_EQ(wait_for_answer(), nlohmann::json(nullptr));
}

TEST_F(GoogleSignInTest, CancelWhileTheBrowserIsOpenClosesTheListener) {
  start_sign_in();
  const auto redirect = redirect_of_opened_browser();
  // Cancel itself answers null, and the running sign-in answers with the cancelled text.
  EXPECT_EQ(cancel(), nlohmann::json(nullptr));
  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kSignInCancelled)));
  EXPECT_TRUE(slot_empty());
  EXPECT_FALSE(RawConnection::open(redirect.port)) << "a later redirect still found a listener";
  EXPECT_TRUE(applied_.empty());
}

TEST_F(GoogleSignInTest, CancelBeforeTheBrowserOpensKeepsItClosed) {
  start_sign_in();
  // The opening waits for the main thread, which this test holds back.
  ASSERT_TRUE(testing::run_until(loop_, [&] { return app_->dispatcher.pending() == 1; }));
  std::optional<SignInAnswer> cancelled;
  asio::co_spawn(loop_, google_cancel(state_),
                 [&](std::exception_ptr, SignInAnswer a) { cancelled = std::move(a); });
  ASSERT_TRUE(testing::run_until(loop_, [&] { return cancelled && answer_; }));
  EXPECT_EQ(*answer_, std::unexpected(std::string(kSignInCancelled)));
  // Running the held opening after the cancel must open nothing.
  app_->dispatcher.run_pending();
  EXPECT_TRUE(opened().empty());
}

TEST_F(GoogleSignInTest, AFlowTakenOutAfterTheExchangeAppliesNothing) {
  // An account operation runs meanwhile, so the sign-in waits for the lock after the exchange.
  auto account = state_->account_lock.try_lock();
  ASSERT_TRUE(account);
  start_sign_in();
  auto visit = TestBrowser::visit(redirect_of_opened_browser());
  ASSERT_TRUE(visit);
  ASSERT_TRUE(run_until([&] {
    auto exchanges = backend_->log(test_backend::kTokenRoute);
    // Waits until the backend has replied to the exchange, so the flow is past it and blocked on
    // the lock.
    return exchanges && exchanges->size() == 1 && (*exchanges)[0]["outcome"] == "replied";
  }));
  // Sign-out takes the flow out under that lock. Its cancel signal is held back here, so only
  // the check after the lock can stop the session.
  auto taken = state_->pending_google.with([](auto& slot) { return std::exchange(slot, {}); });
  ASSERT_TRUE(taken);
  // Releasing the lock lets the flow go on. Finding its slot empty, it must answer cancelled,
  // apply nothing and not reveal the window.
  account.reset();

  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kSignInCancelled)));
  EXPECT_TRUE(applied_.empty());
  EXPECT_EQ(app_->reveals(), 0);
  EXPECT_TRUE(slot_empty());
}

TEST_F(GoogleSignInTest, CancelWithNothingRunningAnswersNull) {
  // With no flow running, cancel still answers null and leaves the slot empty.
  EXPECT_EQ(cancel(), nlohmann::json(nullptr));
  EXPECT_TRUE(slot_empty());
}

// A sign-in that ends by an exception instead of an answer still frees the slot, so the next
// one is not refused as already running.
TEST_F(GoogleSignInTest, ASignInThatThrowsStillFreesTheSlot) {
  // Applying throws after a successful exchange. The co_return is there only to make the lambda a
  // coroutine.
  seams_.apply_session = [](std::shared_ptr<shell::AppState>,
                            Session) -> asio::awaitable<std::expected<void, std::string>> {
    throw std::runtime_error("the session could not be applied");
    co_return std::expected<void, std::string>{};
  };
  bool threw = false;
  asio::co_spawn(
      loop_, google_sign_in(state_, seams_),
      [&threw](std::exception_ptr failure, SignInAnswer) { threw = failure != nullptr; });
  auto visit = TestBrowser::visit(redirect_of_opened_browser());
  ASSERT_TRUE(visit);
  ASSERT_TRUE(run_until([&] { return threw; }));
  EXPECT_TRUE(slot_empty());

  start_sign_in();
  // Either a second URL opens, which means the new flow was accepted, or an early answer arrives,
  // which is a refusal reported below.
  ASSERT_TRUE(run_until([&] { return opened().size() == 2 || answer_.has_value(); }));
  EXPECT_FALSE(answer_) << "refused: " << (answer_ && !*answer_ ? answer_->error() : "");
  // The accepted flow is cancelled, so nothing is left running when the test ends.
  EXPECT_EQ(cancel(), nlohmann::json(nullptr));
  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kSignInCancelled)));
}

TEST_F(GoogleSignInTest, EndsWithoutTheBrowserWhenGoogleIsNotEnabled) {
  // The settings reply gives google as the string "true" rather than a boolean. The flow treats
  // that as not enabled and ends before opening anything.
  ASSERT_TRUE(backend_->queue_fault(
      {{"route", test_backend::kSettingsRoute}, {"body", {{"external", {{"google", "true"}}}}}}));
  start_sign_in();
  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kGoogleNotEnabled)));
  EXPECT_TRUE(opened().empty());
  EXPECT_TRUE(slot_empty());
}

TEST_F(GoogleSignInTest, BrowserThatCannotOpenEndsTheSignIn) {
  // The headless surface reports that the browser did not open.
  surface_->set_open_answer(false);
  start_sign_in();
  EXPECT_EQ(wait_for_answer(),
            std::unexpected(std::string("Could not open your browser for Google sign-in.")));
  EXPECT_TRUE(slot_empty());
}

TEST_F(GoogleSignInTest, NoCallbackWithinTheWindowTimesOut) {
  start_sign_in();
  // The flow sleeps for the window only once the browser has opened. Advancing the clock by
  // kSignInWindow wakes that one sleep.
  ASSERT_TRUE(run_until([&] { return opened().size() == 1 && clock_.pending_sleeps() == 1; }));
  clock_.advance(kSignInWindow);
  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kSignInTimedOut)));
  EXPECT_TRUE(slot_empty());
}

TEST_F(GoogleSignInTest, RefusalInTheBrowserEndsTheSignIn) {
  // The backend redirects to the listener with an error instead of a code.
  ASSERT_TRUE(backend_->script_authorize({{"redirect", "error"}}));
  start_sign_in();
  auto visit = TestBrowser::visit(redirect_of_opened_browser());
  ASSERT_TRUE(visit);
  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kSignInRefusedInBrowser)));
  EXPECT_TRUE(applied_.empty());
}

TEST_F(GoogleSignInTest, FailureToApplyTheSessionIsTheAnswer) {
  // Applying fails, so its text is the answer and the window is never revealed.
  apply_result_ = std::unexpected(std::string(kInvalidSessionText));
  start_sign_in();
  auto visit = TestBrowser::visit(redirect_of_opened_browser());
  ASSERT_TRUE(visit);
  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kInvalidSessionText)));
  EXPECT_EQ(app_->reveals(), 0);
  EXPECT_TRUE(slot_empty());
}

TEST_F(GoogleSignInTest, RefusedExchangeIsTheAnswer) {
  // The token route answers 400 with an error code. The sign-in answers kExchangeNotVerified and
  // applies nothing.
  ASSERT_TRUE(backend_->queue_fault({{"route", test_backend::kTokenRoute},
                                     {"status", 400},
                                     {"body", {{"error_code", "bad_code_verifier"}}}}));
  start_sign_in();
  auto visit = TestBrowser::visit(redirect_of_opened_browser());
  ASSERT_TRUE(visit);
  EXPECT_EQ(wait_for_answer(), std::unexpected(std::string(kExchangeNotVerified)));
  EXPECT_TRUE(applied_.empty());
}

// The PKCE grant when the backend misbehaves: taken and then dropped, unanswered past the
// time-out, 503, a cut-off body, a body that is not JSON. The sign-in ends with its text and
// applies nothing; the code was tried once, and a new sign-in goes through.
struct PkceFault {
  // Labels the test instance; the fault is queued with the token route added by the test.
  std::string name;
  nlohmann::json fault;
  std::string shows;  // the sign-in's answer
};

class PkceFaultTest : public GoogleSignInTest, public ::testing::WithParamInterface<PkceFault> {};

TEST_P(PkceFaultTest, TheSignInEndsWithItsTextAndTheNextOneGoesThrough) {
  nlohmann::json fault = GetParam().fault;
  fault["route"] = test_backend::kTokenRoute;
  ASSERT_TRUE(backend_->queue_fault(fault));
  start_sign_in();
  auto visit = TestBrowser::visit(redirect_of_opened_browser());
  ASSERT_TRUE(visit);
  // A hung exchange needs the clock moved. The test waits until the backend logs the request as
  // hung, then advances 15 seconds, past the exchange's time-out.
  if (fault.contains("hang")) {
    ASSERT_TRUE(run_until([&] {
      auto hung = backend_->log(test_backend::kTokenRoute);
      return hung && !hung->empty() && hung->back().value("outcome", "") == "hung";
    }));
    clock_.advance(std::chrono::seconds(15));
  }
  EXPECT_EQ(wait_for_answer(), std::unexpected(GetParam().shows));
  EXPECT_TRUE(applied_.empty());
  EXPECT_TRUE(slot_empty());

  // Clearing answer_ lets wait_for_answer wait for the second flow's answer instead of returning
  // the first.
  answer_.reset();
  start_sign_in();
  ASSERT_TRUE(run_until([&] { return opened().size() == 2; }));
  // The second flow's URL is at index 1, after the first flow's.
  auto redirect = TestBrowser(*backend_).authorize(opened().at(1));
  ASSERT_TRUE(redirect) << redirect.error();
  auto second = TestBrowser::visit(*redirect);
  ASSERT_TRUE(second);
  EXPECT_EQ(wait_for_answer(), SignInAnswer{});
  EXPECT_EQ(applied_.size(), 1u);
  auto grants = backend_->log(test_backend::kTokenRoute);
  ASSERT_TRUE(grants) << grants.error();
  // Two grants are logged, one per flow, so the failed code was not sent again.
  EXPECT_EQ(grants->size(), 2u) << "each code sent once";
}

// Each instance is named from PkceFault::name.
INSTANTIATE_TEST_SUITE_P(
    EveryFault, PkceFaultTest,
    ::testing::Values(
        PkceFault{"commit_then_drop", {{"commit_then_drop", true}},
                  std::string(kExchangeNotFinished)},
        PkceFault{"hang", {{"hang", true}}, std::string(kExchangeNotFinished)},
        PkceFault{"status_503",
                  {{"status", 503}, {"body", {{"error", "unavailable"}}}},
                  std::string(kExchangeNotVerified)},
        PkceFault{"truncated", {{"truncated", true}}, std::string(kExchangeNotFinished)},
        PkceFault{"not_json", {{"bad_body", true}}, std::string(kExchangeReplyInvalid)}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvane::account
