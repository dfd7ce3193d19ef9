// One request to the authentication service against the stand-in, on the manual clock: what
// is sent, how replies are read, the cap, the 3xx refusal and the time-out.
#include "desktop/account/factors/auth_request.h"

#include <vector>

#include "desktop/account/factors/factor_list.h"
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/factors/session_check.h"
#include "desktop/account/factors/tests/factor_fixture.h"
#include "desktop/account/session_refresh.h"

namespace orvane::account {
namespace {

using test_backend::kUserRoute;
using testing::FactorTest;
using testing::start;
using AuthResult = std::expected<AuthReply, std::string>;

class AuthRequestTest : public FactorTest {
 protected:
  AuthResult send(AuthRequest request) {
    return finish(start(executor(), send_auth_request(*state_, std::move(request))));
  }
  AuthResult get_user() {
    return send({.method = http::Method::get,
                 .path = "/auth/v1/user",
                 .access_token = server_session_.access_token});
  }
};

// A JSON text of exactly `bytes` bytes: a string of x's.
std::string json_text_of(std::size_t bytes) { return "\"" + std::string(bytes - 2, 'x') + "\""; }

TEST_F(AuthRequestTest, SendsTheKeyAndTheBearerAndReadsTheReplyWhateverItsStatus) {
  sign_in();
  auto user = get_user();
  // ASSERT rather than EXPECT, because the lines below dereference the reply and would read an
  // error as a value.
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(user->status, 200);
  EXPECT_EQ(user->body["id"], server_session_.user_id);
  auto log = backend_->log(kUserRoute).value();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["apikey"], "ok");
  EXPECT_EQ(log[0]["bearer"], true);

  // A POST without a body sends {}; the stand-in refuses anything else for an enrolment.
  auto enrol = send({.method = http::Method::post,
                     .path = "/auth/v1/factors",
                     .access_token = server_session_.access_token});
  // An enrolment with no body still comes back as a reply: a 422 is returned with its parsed body,
  // and judging the status is left to the caller.
  ASSERT_TRUE(enrol);
  EXPECT_EQ(enrol->status, 422);
  EXPECT_EQ(enrol->body["error_code"], "validation_failed");
}

// Each case queues one fault on the user route and makes one GET, so the log count at the end
// equals the number of cases.
TEST_F(AuthRequestTest, RepliesAreReadUpToTheCapAndRefusedPastIt) {
  sign_in();
  struct Case {
    const char* name;
    nlohmann::json fault;
    AuthResult expected;
  };
  // Tags a fault with the user route, so each scripted reply applies only to the request that
  // get_user sends.
  auto fault = [](nlohmann::json f) {
    f["route"] = kUserRoute;
    return f;
  };
  // First, on a fresh connection: curl sends a request again by itself when a connection it
  // had kept open turns out closed.
  const std::vector<Case> cases = {
      {"a dropped connection", fault({{"drop", true}}),
       std::unexpected(std::string(shell::kGenericFailure))},
      {"an empty 204 is null", fault({{"status", 204}, {"body_text", ""}}),
       AuthReply{204, nullptr}},
      {"65,536 bytes are read", fault({{"body_text", json_text_of(65'536)}}),
       AuthReply{200, nlohmann::json(std::string(65'534, 'x'))}},
      {"one byte more fails", fault({{"body_text", json_text_of(65'537)}}),
       std::unexpected(std::string(kAuthResponseTooLarge))},
      {"a large error body fails too", fault({{"status", 500}, {"body_bytes", 200'000}}),
       std::unexpected(std::string(kAuthResponseTooLarge))},
      {"a 302 is refused unread",
       fault({{"status", 302},
              {"headers", {{"location", "https://example.com/"}}},
              {"body_bytes", 200'000}}),
       std::unexpected(std::string(kAuthUnexpectedResponse))},
      {"a 399 too", fault({{"status", 399}, {"body", nlohmann::json::object()}}),
       std::unexpected(std::string(kAuthUnexpectedResponse))},
      {"an error reply is a reply", fault({{"status", 422}, {"body", {{"error_code", "x"}}}}),
       AuthReply{422, {{"error_code", "x"}}}},
      {"a body that is not JSON", fault({{"body_text", "{\"id\":"}}),
       std::unexpected(std::string(shell::kGenericFailure))},
  };
  // For the cap, json_text_of(65'536) is two quotes around 65,534 x's: exactly 65,536 bytes, which
  // parse to that string. 65,537 bytes is one over and gives kAuthResponseTooLarge, as does a 500
  // with 200,000 bytes, so the cap holds for error bodies too. A 302 or 399 with a large body
  // gives kAuthUnexpectedResponse instead.
  for (const Case& c : cases) {
    ASSERT_TRUE(backend_->queue_fault(c.fault));
    auto reply = get_user();
    // Replies are compared field by field so a mismatch names the status or the body. Errors are
    // compared whole, so the error text must match exactly.
    if (c.expected) {
      ASSERT_TRUE(reply) << c.name << ": " << reply.error();
      EXPECT_EQ(reply->status, c.expected->status) << c.name;
      EXPECT_EQ(reply->body, c.expected->body) << c.name;
    } else {
      EXPECT_EQ(reply, c.expected) << c.name;
    }
  }
  // The redirects were not followed: one request per case.
  EXPECT_EQ(logged(kUserRoute), cases.size());
}

// A hung route never answers, so only the ten-second limit, counted on the manual clock, can end
// the request.
TEST_F(AuthRequestTest, TheWholeExchangeHasTenSeconds) {
  sign_in();
  ASSERT_TRUE(backend_->queue_fault({{"route", kUserRoute}, {"hang", true}}));
  // Started without finish, so the test can move the clock while the request is still waiting.
  auto reply = start(executor(), send_auth_request(*state_, {.method = http::Method::get,
                                                             .path = "/auth/v1/user",
                                                             .access_token = "t"}));
  ASSERT_TRUE(run_until_logged(kUserRoute, "hung"));
  // 9,999 ms is one millisecond short of ten seconds. The always-false run_until only drives the
  // executor for 50 ms, so a time-out that had fired early would already have completed the
  // request.
  manual_clock_.advance(std::chrono::milliseconds(9'999));
  run_until([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(reply.done());
  // The last millisecond reaches 10,000 ms. The time-out surfaces as the generic failure text, the
  // same as a dropped connection.
  manual_clock_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(finish(reply), std::unexpected(std::string(shell::kGenericFailure)));
}

TEST_F(AuthRequestTest, FactorListsHoldTheTotpFactorsInTheServicesOrder) {
  // A non-TOTP factor: it sits on the account but never appears in a fetched list.
  auto phone = nlohmann::json{{"id", "5e4a3b2c-1d0e-4f9a-8b7c-6d5e4f3a2b1c"},
                              {"factor_type", "phone"},
                              {"status", "verified"}};
  // The session is created with the phone factor already on the user record, so the first fetch
  // shows that the filter leaves an empty array, not null.
  auto tokens = backend_->create_session({{"factors", nlohmann::json::array({phone})}});
  ASSERT_TRUE(tokens);
  server_session_ = *tokens;
  build_state(std::nullopt);
  auto fetch = [&] {
    return finish(start(executor(), fetch_factors(*state_, server_session_.access_token)));
  };
  auto empty = fetch();
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->user_id, server_session_.user_id);
  EXPECT_EQ(empty->factors, nlohmann::json::array());

  // Added as Phone, then Tablet; the fetched list keeps that order and each entry's status.
  std::string first = add_factor("Phone");
  std::string second = add_factor("Tablet", true);
  auto listed = fetch();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(
      listed->factors,
      nlohmann::json::parse(R"([{"factor_type":"totp","friendly_name":"Phone","id":")" + first +
                            R"(","status":"unverified"},{"factor_type":"totp",)"
                            R"("friendly_name":"Tablet","id":")" +
                            second + R"(","status":"verified"}])"));

  // Scripted user records: what makes a whole list fail, and what passes.
  auto totp = [](nlohmann::json changes) {
    // The id is written in upper case; the expected lists show it lower-cased, so the fetch
    // normalises ids.
    nlohmann::json factor = {{"id", "0F9F5B8E-3A1C-4D2E-9B7A-6C5D4E3F2A1B"},
                             {"factor_type", "totp"},
                             {"status", "verified"}};
    // update overlays only the given keys, so each case varies one field of an otherwise valid
    // factor.
    factor.update(changes);
    return factor;
  };
  struct Case {
    const char* name;
    nlohmann::json factors;
    std::expected<nlohmann::json, std::string> expected;
  };
  // Held as std::string so the comparison with list.error() is between strings.
  const std::string kInvalid(kAuthInvalidResponse);
  // A null friendly_name is kept as null, not dropped.
  const nlohmann::json one_totp = nlohmann::json::parse(
      R"([{"factor_type":"totp","friendly_name":null,"id":"0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b","status":"verified"}])");
  const std::vector<Case> cases = {
      {"null factors", nullptr, nlohmann::json::array()},
      {"factors not a list", nlohmann::json::object(), std::unexpected(kInvalid)},
      {"a phone and a non-object skipped",
       nlohmann::json::array({phone, 5, totp({{"friendly_name", nullptr}})}), one_totp},
      {"a name of 200 bytes",
       nlohmann::json::array({totp({{"friendly_name", std::string(200, 'n')}})}),
       nlohmann::json::array({{{"factor_type", "totp"},
                               {"friendly_name", std::string(200, 'n')},
                               {"id", "0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b"},
                               {"status", "verified"}}})},
      {"a name of 201 bytes",
       nlohmann::json::array({totp({{"friendly_name", std::string(201, 'n')}})}),
       std::unexpected(kInvalid)},
      {"an empty name", nlohmann::json::array({totp({{"friendly_name", ""}})}),
       std::unexpected(kInvalid)},
      {"an unknown status", nlohmann::json::array({totp({{"status", "pending"}})}),
       std::unexpected(kInvalid)},
      {"an id that is no UUID", nlohmann::json::array({phone, totp({{"id", "f-1"}})}),
       std::unexpected(kInvalid)},
  };
  for (const Case& c : cases) {
    // A null case leaves out the "factors" key entirely, which yields an empty list. Any bad TOTP
    // entry fails the whole list, even beside a phone entry, while phone and non-object entries
    // are only skipped. Names of up to 200 bytes pass, and 201 bytes or an empty name fail.
    nlohmann::json user = {{"id", server_session_.user_id}};
    if (!c.factors.is_null()) user["factors"] = c.factors;
    ASSERT_TRUE(backend_->queue_fault({{"route", kUserRoute}, {"body", user}}));
    auto list = fetch();
    if (c.expected) {
      ASSERT_TRUE(list) << c.name << ": " << list.error();
      EXPECT_EQ(list->factors, *c.expected) << c.name;
    } else {
      EXPECT_EQ(list.error(), c.expected.error()) << c.name;
    }
  }
  // A 403 whose error_code is session_not_found is not returned as a reply: it becomes
  // kSessionChanged.
  ASSERT_TRUE(backend_->queue_fault(
      {{"route", kUserRoute}, {"status", 403}, {"body", {{"error_code", "session_not_found"}}}}));
  EXPECT_EQ(fetch(), std::unexpected(std::string(kSessionChanged)));
}

TEST_F(AuthRequestTest, TheSessionCheckWantsTheSameGenerationAndToken) {
  // The signed-in session stands at generation 7, as the first check shows.
  Session session = sign_in();
  auto check = [&](SessionStamp stamp) {
    return finish(start(executor(), check_session_unchanged(*state_, stamp)));
  };
  const std::expected<void, std::string> changed = std::unexpected(std::string(kSessionChanged));
  EXPECT_TRUE(check({session.access_token, 7}));
  // A stamp matches only if both the generation and the token are equal; changing either one gives
  // kSessionChanged.
  EXPECT_EQ(check({session.access_token, 8}), changed);
  EXPECT_EQ(check({"another token", 7}), changed);
  // An emptied cache holds no session, so any stamp, even one with generation 0, counts as
  // changed.
  set_cache({});
  EXPECT_EQ(check({session.access_token, 0}), changed);
}

}  // namespace
}  // namespace orvane::account
