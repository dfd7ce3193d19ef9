// The backend action call against the stand-in's action router.
#include "desktop/account/backend_action.h"

#include "core/provider_hosts.h"
#include "desktop/account/tests/account_fixture.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using test_backend::kActionRoute;
using test_backend::kTokenRoute;
using testing::AccountTest;
using testing::AccountWorkersTest;
using testing::Awaited;
using testing::start;
using ActionResult = std::expected<nlohmann::json, std::string>;

// Wraps a text as the error side of an action result, for direct comparison with call results.
ActionResult failure(std::string_view text) { return std::unexpected(std::string(text)); }

class ActionTest : public AccountTest {
 protected:
  // Starts the call on the fixture's executor without waiting, so a test can act while the request
  // is held.
  Awaited<ActionResult> begin(std::string action,
                              nlohmann::json payload = nlohmann::json::object()) {
    return start(executor(), call_backend_action(state_, std::move(action), std::move(payload)));
  }
  // Starts the call and drives it to its end.
  ActionResult call(std::string action, nlohmann::json payload = nlohmann::json::object()) {
    return finish(begin(std::move(action), std::move(payload)));
  }
  void queue(nlohmann::json fault) {
    fault["route"] = kActionRoute;
    ASSERT_TRUE(backend_->queue_fault(fault));
  }
  void queue_rejection(bool hold = false) {
    queue({{"status", 401}, {"body", {{"error", "invalid_session"}}}, {"hold", hold}});
  }
  // A sign-in of another account: new tokens, the next generation.
  void sign_in_elsewhere() {
    // Stands in for another account signing in: a new access token and the next generation. Calls
    // already in flight then see a changed session.
    SessionCache now = cache();
    now.session->access_token = "other-account";
    ++now.generation;
    set_cache(now);
  }
  std::size_t payment_links() { return state_->payment_link_store.lock()->size(); }
};

// One plain call sends the key, a bearer token, the action and the payload, gets the reply back
// and needs no refresh exchange.
TEST_F(ActionTest, SendsTheActionWithKeyAndBearerAndGivesTheReply) {
  sign_in();
  auto me = call("me", {{"device", "d-1"}});
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ((*me)["environment"], "test");

  auto log = backend_->log(kActionRoute);
  ASSERT_EQ(log->size(), 1u);
  EXPECT_EQ((*log)[0]["apikey"], "ok");
  EXPECT_EQ((*log)[0]["bearer"], true);
  EXPECT_EQ((*log)[0]["action"], "me");
  EXPECT_EQ((*log)[0]["payload"], (nlohmann::json{{"device", "d-1"}}));
  EXPECT_EQ(exchanges(), 0u);
}

TEST_F(ActionTest, WithoutABackendProjectNothingIsSent) {
  for (auto adjust : {+[](shell::AppStateInit& init) { init.backend_base.clear(); },
                      +[](shell::AppStateInit& init) { init.publishable_key.clear(); }}) {
    build_state(Session{"a", "r", UINT64_MAX, ""}, 7, adjust);
    EXPECT_EQ(call("me"), failure(kConnectBackendFirst));
  }
  EXPECT_TRUE(backend_->log()->empty());
}

// One 401 triggers one refresh exchange and one resend, two action requests in all. The cache ends
// up with a new access token and nothing is paused.
TEST_F(ActionTest, ARejectedTokenIsRefreshedAndTheRequestSentOnceMore) {
  Session session = sign_in();
  queue_rejection();
  auto me = call("me");
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_EQ(backend_->log(kActionRoute)->size(), 2u);
  EXPECT_NE(cache().session->access_token, session.access_token);
  EXPECT_EQ(pauses_, 0);
}

// A checkout first prepares one payment link. Two rejections in a row end the session's use: one
// pause, one hide, the links dropped, while the session stays cached. When the session changes
// before the second rejection arrives, the call gives kSessionChanged and pauses and hides
// nothing.
TEST_F(ActionTest, ASecondRejectionEndsTheSessionsUseOnlyIfItIsStillCurrent) {
  sign_in();
  ASSERT_TRUE(backend_->set_action_reply(
      "checkout", 200, {{"url", "https://" + std::string(core::kWhopHost) + "/c"}}));
  ASSERT_TRUE(call("checkout"));
  ASSERT_EQ(payment_links(), 1u);

  queue_rejection();
  queue_rejection();
  EXPECT_EQ(call("me"), failure(kInvalidSessionCode));
  EXPECT_EQ(pauses_, 1);
  EXPECT_EQ(hides_, 1);
  EXPECT_EQ(payment_links(), 0u);
  EXPECT_TRUE(cache().session) << "the session stays until sign-out";

  // Signed in elsewhere while the resent request was out: nothing is ended.
  queue_rejection();
  queue_rejection(true);
  auto pending = begin("me");
  ASSERT_TRUE(run_until_logged(kActionRoute, "held"));
  sign_in_elsewhere();
  ASSERT_TRUE(backend_->release_held());
  EXPECT_EQ(finish(pending), failure(kSessionChanged));
  EXPECT_EQ(pauses_, 1);
  EXPECT_EQ(hides_, 1);
  // The second exchange comes from the second part's first rejection; the first part used the
  // other one.
  EXPECT_EQ(exchanges(), 2u);
}

// sign_out_others is refreshed after a 401 but never resent. It gives kSessionChanged with a
// single action request. When the refresh itself fails with a 500, the refresh's own unavailable
// text is returned.
TEST_F(ActionTest, SigningOutOtherSessionsIsRefreshedButNeverSentTwice) {
  sign_in();
  queue_rejection();
  EXPECT_EQ(call("sign_out_others"), failure(kSessionChanged));
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_EQ(backend_->log(kActionRoute)->size(), 1u);

  // A refresh that fails gives its own text.
  queue_rejection();
  ASSERT_TRUE(backend_->queue_fault({{"route", kTokenRoute}, {"status", 500}, {"body_text", ""}}));
  EXPECT_EQ(call("sign_out_others"), failure(kSignInServiceUnavailable));
}

TEST_F(ActionTest, RepliesBecomeValuesOrErrorTexts) {
  std::string long_code;
  for (int i = 0; i < 250; ++i) long_code += "é";  // two bytes each
  std::string cut_code;
  for (int i = 0; i < 150; ++i) cut_code += "éé";
  long_code += long_code;  // 500 scalar values
  struct Case {
    nlohmann::json fault;
    ActionResult expected;
  } cases[] = {
      {{{"status", 200}, {"body_text", "null"}}, nlohmann::json(nullptr)},
      {{{"status", 201}, {"body", {1, 2}}}, nlohmann::json{1, 2}},
      {{{"status", 200}, {"body_text", "not json"}}, failure(shell::kGenericFailure)},
      {{{"status", 200}, {"body_text", ""}}, failure(shell::kGenericFailure)},
      {{{"status", 409}, {"body", {{"error", "offer_taken"}}}}, failure("offer_taken")},
      {{{"status", 500}, {"body", {{"error", long_code}}}}, failure(cut_code)},
      {{{"status", 500}, {"body", {{"error", {{"code", 1}}}}}}, failure(kServiceUnavailable)},
      {{{"status", 500}, {"body_text", "\"offer_taken\""}}, failure(kServiceUnavailable)},
      {{{"status", 503}, {"body_text", "<html>"}}, failure(shell::kGenericFailure)},
      {{{"status", 302}, {"headers", {{"location", "/functions/v1/api"}}}, {"body_text", ""}},
       failure(shell::kGenericFailure)},
      {{{"status", 200}, {"body_bytes", http::kActionReplyCap + 1}},
       failure(shell::kGenericFailure)},
      {{{"drop", true}}, failure(shell::kGenericFailure)},
  };
  sign_in();
  for (const Case& c : cases) {
    queue(c.fault);
    EXPECT_EQ(call("offers_page"), c.expected) << c.fault.dump().substr(0, 200);
  }
  // One request per case shows that no redirect was followed and no retry was made.
  EXPECT_EQ(backend_->log(kActionRoute)->size(), std::size(cases)) << "a 3xx is not followed";
  EXPECT_EQ(pauses_, 0);
}

// Each road to the generic text says on standard error which step gave it and the exchange's
// code: the transport's, or the reply's status and length, never its body.
TEST_F(ActionTest, AGenericFailureNamesItsStepOnStandardError) {
  struct Case {
    std::vector<nlohmann::json> faults;  // with their routes
    std::vector<std::string> lines;      // as written, one after the other
  } cases[] = {
      {{{{"route", kActionRoute}, {"status", 200}, {"body_text", "refresh_token=abc"}}},
       {"orvane: me: could not be completed at the action's exchange: status 200, 17 "
        "bytes, not JSON"}},
      {{{{"route", kActionRoute}, {"drop", true}}},
       {"orvane: me: could not be completed at the action's exchange: transfer failed "
        "("}},
      {{{{"route", kActionRoute}, {"status", 401}, {"body", {{"error", "invalid_session"}}}},
        {{"route", kTokenRoute}, {"status", 200}, {"body_text", "<html>"}}},
       {"orvane: session refresh: could not be completed at the token exchange: status 200, 6 "
        "bytes, not JSON",
        "orvane: me: could not be completed at the session refresh after a 401: the "
        "refresh's own line says where"}},
  };
  sign_in();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    for (const auto& fault : c.faults) ASSERT_TRUE(backend_->queue_fault(fault));
    ::testing::internal::CaptureStderr();
    auto reply = call("me");
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply, failure(shell::kGenericFailure));
    std::size_t at = 0;
    // Searching from the previous match's position requires the lines to appear in the listed
    // order.
    for (const std::string& line : c.lines) {
      at = written.find(line, at);
      EXPECT_NE(at, std::string::npos) << written;
    }
    // Neither body's content ever appears in the written text.
    EXPECT_EQ(written.find("abc"), std::string::npos) << written;
    EXPECT_EQ(written.find("html"), std::string::npos) << written;

    // The step after: the person tries again, is answered, and nothing is written.
    ::testing::internal::CaptureStderr();
    // A successful retry writes nothing to standard error.
    EXPECT_TRUE(call("me"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// If the session changes while the reply is held, session-bound actions report kSessionChanged
// whether they succeeded or failed. policy_accept's failures stand as they are. An "mfa_required"
// from any action is treated as the old session's. An ordinary offers_page success passes through.
TEST_F(ActionTest, SessionBoundRepliesCountOnlyForTheSameSession) {
  struct Case {
    std::string action;
    nlohmann::json fault;
    ActionResult after_change;
  } cases[] = {
      {"sessions_page", {{"status", 200}, {"body", {{"sessions", 1}}}}, failure(kSessionChanged)},
      {"policy_status",
       {{"status", 200}, {"body", {{"accepted", true}}}},
       failure(kSessionChanged)},
      {"security_status", {{"status", 500}, {"body", {{"error", "x"}}}}, failure(kSessionChanged)},
      {"security_status", {{"status", 200}, {"body_text", "x"}}, failure(kSessionChanged)},
      // Failures of the policy actions stand whatever happened to the session.
      {"policy_accept", {{"status", 500}, {"body", {{"error", "x"}}}}, failure("x")},
      {"policy_accept", {{"status", 200}, {"body_text", "x"}}, failure(shell::kGenericFailure)},
      // Any action's "mfa_required" belongs to the session it was asked under.
      {"offers_page",
       {{"status", 403}, {"body", {{"error", "mfa_required"}}}},
       failure(kSessionChanged)},
      {"offers_page", {{"status", 200}, {"body", {{"offers", 0}}}}, nlohmann::json{{"offers", 0}}},
  };
  for (const Case& c : cases) {
    sign_in();
    auto fault = c.fault;
    fault["hold"] = true;
    queue(fault);
    auto pending = begin(c.action);
    ASSERT_TRUE(run_until_logged(kActionRoute, "held"));
    sign_in_elsewhere();
    ASSERT_TRUE(backend_->release_held());
    EXPECT_EQ(finish(pending), c.after_change) << c.action << " " << c.fault;
    ASSERT_TRUE(backend_->reset());
  }

  // The same replies, the session unchanged.
  sign_in();
  queue({{"status", 403}, {"body", {{"error", "mfa_required"}}}});
  EXPECT_EQ(call("offers_page"), failure("mfa_required"));
  queue({{"status", 200}, {"body", {{"sessions", 1}}}});
  EXPECT_EQ(call("sessions_page"), (nlohmann::json{{"sessions", 1}}));
}

TEST_F(ActionTest, AClosedOrSuspendedAccountEndsTheSessionsUse) {
  // A closed or suspended account returns its code and pauses once. If the session changed while
  // the reply was held, the result is kSessionChanged and no further pause happens.
  for (std::string code : {"account_closure_requested", "account_suspended"}) {
    sign_in();
    int pauses = pauses_;
    queue({{"status", 403}, {"body", {{"error", code}}}});
    EXPECT_EQ(call("me"), failure(code));
    EXPECT_EQ(pauses_, pauses + 1);

    queue({{"status", 403}, {"body", {{"error", code}}}, {"hold", true}});
    auto pending = begin("me");
    ASSERT_TRUE(run_until_logged(kActionRoute, "held"));
    sign_in_elsewhere();
    ASSERT_TRUE(backend_->release_held());
    EXPECT_EQ(finish(pending), failure(kSessionChanged));
    EXPECT_EQ(pauses_, pauses + 1);
    ASSERT_TRUE(backend_->reset());
  }
}

// A hung request times out after 75 s for the four payment actions and 15 s for the rest. Stopping
// 1 ms short leaves the call pending; the last millisecond ends it with the generic text.
// payout_refreshes falls in the shorter group despite its similar name.
TEST_F(ActionTest, PaymentActionsWaitLongerThanOthers) {
  struct Case {
    std::string action;
    std::chrono::seconds limit;
  } cases[] = {{"payout_refresh", 75s}, {"checkout", 75s},         {"refund_request", 75s},
               {"payout_onboard", 75s}, {"payout_refreshes", 15s}, {"me", 15s}};
  sign_in();
  for (const Case& c : cases) {
    queue({{"hang", true}});
    auto pending = begin(c.action);
    ASSERT_TRUE(run_until_logged(kActionRoute, "hung"));
    manual_clock_.advance(c.limit - 1ms);
    EXPECT_FALSE(pending.done()) << c.action;
    manual_clock_.advance(1ms);
    EXPECT_EQ(finish(pending), failure(shell::kGenericFailure)) << c.action;
    ASSERT_TRUE(backend_->wait_for_outcome(kActionRoute, "client_closed"));
    ASSERT_TRUE(backend_->reset());
    // Each case starts from a new signed-in state after the reset.
    sign_in();
  }
}

// The reply is delayed 300 ms of real time, but the manual clock jumps the 15 s limit first.
// Running 400 ms more lets the late reply arrive, and the call still completes only once.
TEST_F(ActionTest, AReplyAfterTheTimeOutIsIgnored) {
  sign_in();
  queue({{"delay_ms", 300}, {"status", 200}, {"body", {{"late", true}}}});
  auto pending = begin("me");
  ASSERT_TRUE(run_until_logged(kActionRoute, "pending"));
  manual_clock_.advance(15s);
  EXPECT_EQ(finish(pending), failure(shell::kGenericFailure));
  ASSERT_TRUE(backend_->wait_for_outcome(kActionRoute, "client_closed"));
  run_until([] { return false; }, 400ms);
  EXPECT_EQ(pending.completions(), 1);
}

// A link is prepared only from an https URL on a host allowed for that action. checkout and
// payout_onboard share two hosts and each has one more, and a host allowed for one action is
// refused for the other. An unknown host gives the unsupported-destination text and http gives the
// invalid-URL text. A missing or non-string url, or an array reply, gives kInvalidPaymentLink.
TEST_F(ActionTest, PaymentLinksArePreparedFromTheirActionsReplies) {
  auto link = [](std::string_view host) { return "https://" + std::string(host) + "/pay/1"; };
  struct Case {
    std::string action;
    nlohmann::json reply;
    std::optional<std::string_view> error;  // none: prepared
  } cases[] = {
      {"checkout", {{"url", link(core::kWhopHost)}}, {}},
      {"checkout", {{"url", link(core::kWhopSandboxHost)}}, {}},
      {"checkout", {{"url", link(core::kStripeCheckoutHost)}}, {}},
      {"payout_onboard", {{"url", link(core::kWhopHost)}}, {}},
      {"payout_onboard", {{"url", link(core::kWhopSandboxHost)}}, {}},
      {"payout_onboard", {{"url", link(core::kStripeConnectHost)}}, {}},
      {"checkout", {{"url", link(core::kStripeConnectHost)}}, core::kUnsupportedBrowserDestination},
      {"payout_onboard",
       {{"url", link(core::kStripeCheckoutHost)}},
       core::kUnsupportedBrowserDestination},
      {"checkout", {{"url", link("pay.example.com")}}, core::kUnsupportedBrowserDestination},
      {"checkout",
       {{"url", "http://" + std::string(core::kWhopHost) + "/pay/1"}},
       core::kInvalidUrl},
      {"payout_onboard", {{"url", 5}}, kInvalidPaymentLink},
      {"checkout", nlohmann::json::object(), kInvalidPaymentLink},
      {"checkout", nlohmann::json::array({link(core::kWhopHost)}), kInvalidPaymentLink},
  };
  for (const Case& c : cases) {
    sign_in(3600, 9);
    ASSERT_TRUE(backend_->set_action_reply(c.action, 200, c.reply));
    auto result = call(c.action);
    if (c.error) {
      EXPECT_EQ(result, failure(*c.error)) << c.action << " " << c.reply;
      EXPECT_EQ(payment_links(), 0u);
      continue;
    }
    // A prepared link does not change the reply; the caller gets it exactly as sent.
    EXPECT_EQ(result, c.reply) << "the reply goes on unchanged";
    auto store = state_->payment_link_store.lock();
    ASSERT_EQ(store->size(), 1u) << c.action << " " << c.reply;
    EXPECT_EQ(store->front().url.href(), c.reply["url"].get<std::string>());
    EXPECT_EQ(store->front().owner, 9u);
  }

  // A session change before the reply leaves nothing prepared.
  sign_in(3600, 9);
  // A checkout reply held across a session change must leave nothing prepared and report
  // kSessionChanged.
  ASSERT_TRUE(backend_->queue_fault({{"route", kActionRoute},
                                     {"hold", true},
                                     {"status", 200},
                                     {"body", {{"url", link(core::kWhopHost)}}}}));
  auto pending = begin("checkout");
  ASSERT_TRUE(run_until_logged(kActionRoute, "held"));
  sign_in_elsewhere();
  ASSERT_TRUE(backend_->release_held());
  EXPECT_EQ(finish(pending), failure(kSessionChanged));
  EXPECT_EQ(payment_links(), 0u);
}

// Runs on real worker threads, so the callers below overlap for real.
class ConcurrentActionTest : public AccountWorkersTest {};

// Six callers are all refused with the same token, held until each has arrived, then released
// together. They share a single refresh exchange and each resends once, so 2 × 6 = 12 action
// requests are logged and nothing is paused.
TEST_F(ConcurrentActionTest, CallersRejectedWithTheSameTokenShareOneExchange) {
  constexpr int kCallers = 6;
  sign_in();
  for (int i = 0; i < kCallers; ++i) {
    ASSERT_TRUE(backend_->queue_fault({{"route", kActionRoute},
                                       {"status", 401},
                                       {"body", {{"error", "invalid_session"}}},
                                       {"hold", true}}));
  }
  std::vector<Awaited<ActionResult>> calls;
  for (int i = 0; i < kCallers; ++i) {
    calls.push_back(start(executor(), call_backend_action(state_, "me", nlohmann::json::object())));
  }
  // Every new connection loads the root list on the client's one thread; under the sanitizer
  // on a busy machine six of them take longer than the usual wait.
  ASSERT_TRUE(backend_->wait_for_count(kActionRoute, "held", kCallers, std::chrono::seconds(30)));
  ASSERT_TRUE(backend_->release_held());
  for (auto& call : calls) {
    auto result = finish(call);
    EXPECT_TRUE(result) << (result ? "" : result.error());
  }
  EXPECT_EQ(exchanges(), 1u);
  EXPECT_EQ(backend_->log(kActionRoute)->size(), 2u * kCallers);
  EXPECT_EQ(pauses_, 0);
}

}  // namespace
}  // namespace orvane::account
