// mfa_list, mfa_enroll, mfa_challenge and mfa_unenroll through the command table, against the
// stand-in's TOTP factors on the manual clock.
#include <vector>

#include "desktop/account/backend_action.h"
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/factors/tests/factor_fixture.h"
#include "desktop/account/session_refresh.h"
#include "desktop/shell/command_bridge.h"

namespace orvane::account {
namespace {

using shell::CommandResult;
using test_backend::kActionRoute;
using test_backend::kUserRoute;
using testing::FactorTest;
using testing::failure;
using testing::start;

constexpr std::string_view kFactorsRoute = "/auth/v1/factors";

// Casts to unsigned char before toupper, because passing a negative char is undefined. Used to
// build ids that differ from a listed one only in case.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class FactorCommandsTest : public FactorTest {
 protected:
  // Returns the "factors" array of mfa_list, or a null JSON value when the command failed. The
  // EXPECT has already recorded that failure.
  nlohmann::json listed_factors() {
    auto list = call("mfa_list");
    EXPECT_TRUE(list) << list.error();
    return list ? (*list)["factors"] : nlohmann::json();
  }
};

TEST_F(FactorCommandsTest, ListsTheTotpFactorsAndAdmitsOnlyTheMainWindow) {
  auto phone = nlohmann::json{{"id", "5e4a3b2c-1d0e-4f9a-8b7c-6d5e4f3a2b1c"},
                              {"factor_type", "phone"},
                              {"status", "verified"}};
  sign_in();
  std::string id = add_factor("Phone");
  // A scripted user record holding a phone factor beside the TOTP one; only the TOTP entry reaches
  // the command's result.
  ASSERT_TRUE(backend_->queue_fault(
      {{"route", kUserRoute},
       {"body",
        {{"id", server_session_.user_id},
         {"factors", nlohmann::json::array({phone,
                                            {{"id", id},
                                             {"factor_type", "totp"},
                                             {"friendly_name", "Phone"},
                                             {"status", "unverified"}}})}}}}));
  // The command wraps the filtered list in an object under "factors".
  EXPECT_EQ(call("mfa_list"),
            CommandResult(
                nlohmann::json{{"factors", nlohmann::json::array({{{"factor_type", "totp"},
                                                                   {"friendly_name", "Phone"},
                                                                   {"id", id},
                                                                   {"status", "unverified"}}})}}));

  // With the window's URL on a foreign origin, the command table refuses both commands and a
  // challenge with kUntrustedWindow.
  url_ = "https://example.com/";
  for (const char* name : {"mfa_list", "mfa_retry_persistence"}) {
    EXPECT_EQ(call(name), failure(shell::kUntrustedWindow)) << name;
  }
  EXPECT_EQ(call("mfa_challenge", {{"factorId", id}}), failure(shell::kUntrustedWindow));
  // Only the first mfa_list read the user record, so the refused calls were stopped before sending
  // any request.
  EXPECT_EQ(logged(kUserRoute), 1u);
}

TEST_F(FactorCommandsTest, ARefreshByAnotherTaskDuringTheListChangesTheSession) {
  Session session = sign_in();
  ASSERT_TRUE(backend_->queue_fault({{"route", kUserRoute}, {"hold", true}}));
  auto listing = start_call("mfa_list");
  ASSERT_TRUE(run_until_logged(kUserRoute, "held"));
  // The stamp names the current token at generation 7, so this refresh renews the session while
  // the list is still waiting.
  auto renewed =
      finish(start(executor(), refresh_session(state_, SessionStamp{session.access_token, 7})));
  ASSERT_TRUE(renewed) << renewed.error();
  ASSERT_TRUE(backend_->release_held());
  // The list's read succeeded, but the session changed under it, so the command answers
  // kSessionChanged instead of the list.
  EXPECT_EQ(answer_of(listing), failure(kSessionChanged));
  EXPECT_EQ(logged(kUserRoute), 1u);  // the list was read
}

TEST_F(FactorCommandsTest, EnrolsUnderTheTrimmedNameOfAtMost200Bytes) {
  sign_in();
  // The name is wrapped in an ideographic space, an ASCII space, a tab and a newline; all of them
  // are trimmed, as the listed "Work phone" shows.
  auto enrolled = call("mfa_enroll", {{"friendlyName", "\u3000 Work phone\t\n"}});
  ASSERT_TRUE(enrolled) << enrolled.error();
  // The result has exactly two keys, id and totp, and totp holds exactly two, secret and qr_code.
  EXPECT_EQ(enrolled->size(), 2u);
  EXPECT_FALSE((*enrolled)["totp"]["secret"].get<std::string>().empty());
  EXPECT_TRUE((*enrolled)["totp"]["qr_code"].get<std::string>().starts_with("<svg"));
  EXPECT_EQ((*enrolled)["totp"].size(), 2u);
  EXPECT_EQ(listed_factors(), nlohmann::json::array({{{"factor_type", "totp"},
                                                      {"friendly_name", "Work phone"},
                                                      {"id", (*enrolled)["id"]},
                                                      {"status", "unverified"}}}));

  // 200 bytes (100 two-byte characters) pass; 201 do not, and nothing is sent.
  std::string name;
  // U+00E9 takes two bytes in UTF-8, so 100 of them make 200 bytes. The spaces added around the
  // name are trimmed before it is measured, and adding "x" makes 201 bytes.
  for (int i = 0; i < 100; ++i) name += "\u00e9";
  EXPECT_TRUE(call("mfa_enroll", {{"friendlyName", " " + name + " "}}));
  EXPECT_EQ(call("mfa_enroll", {{"friendlyName", name + "x"}}), failure(kAuthenticatorNameTooLong));
  // A name made only of spaces, here including U+00A0, trims to empty.
  EXPECT_EQ(call("mfa_enroll", {{"friendlyName", " \u00a0 "}}), failure(kEnterAuthenticatorName));
  // The two counted requests are the first enrolment and the 200-byte one.
  EXPECT_EQ(logged(kFactorsRoute), 2u);

  // Reusing a name passes the service's own error code through as the failure text.
  EXPECT_EQ(call("mfa_enroll", {{"friendlyName", "Work phone"}}),
            failure("mfa_factor_name_conflict"));
  // A missing friendlyName argument fails with text that names the argument.
  EXPECT_EQ(call("mfa_enroll", {{"name", "x"}}).error().find("friendlyName") != std::string::npos,
            true);
}

TEST_F(FactorCommandsTest, EnrolmentRepliesMustCarryTheFactor) {
  sign_in();
  // The reply's id is upper case and its totp carries an extra uri. The result lower-cases the id
  // and keeps only qr_code and secret.
  nlohmann::json good = {{"id", "0F9F5B8E-3A1C-4D2E-9B7A-6C5D4E3F2A1B"},
                         {"type", "totp"},
                         {"totp", {{"qr_code", "q"}, {"secret", "s"}, {"uri", "otpauth://x"}}}};
  ASSERT_TRUE(backend_->queue_fault({{"route", kFactorsRoute}, {"body", good}}));
  EXPECT_EQ(call("mfa_enroll", {{"friendlyName", "A"}}),
            CommandResult(nlohmann::json{{"id", "0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b"},
                                         {"totp", {{"qr_code", "q"}, {"secret", "s"}}}}));
  // Five copies of the good reply, each broken one way: wrong type, no id, a 1,025-byte secret, an
  // empty qr_code, and totp as a string. Each one gives kAuthInvalidResponse.
  std::vector<nlohmann::json> bad(5, good);
  bad[0]["type"] = "phone";
  bad[1].erase("id");
  bad[2]["totp"]["secret"] = std::string(1025, 's');
  bad[3]["totp"]["qr_code"] = "";
  bad[4]["totp"] = "q";
  for (const auto& reply : bad) {
    ASSERT_TRUE(backend_->queue_fault({{"route", kFactorsRoute}, {"body", reply}}));
    EXPECT_EQ(call("mfa_enroll", {{"friendlyName", "A"}}), failure(kAuthInvalidResponse))
        << reply.dump().substr(0, 80);
  }
}

TEST_F(FactorCommandsTest, ChallengesAListedFactorByItsLowerCaseId) {
  sign_in();
  std::string id = add_factor();
  const std::string path = std::string(kFactorsRoute) + "/" + id + "/challenge";
  // An upper-case id in braces is accepted; the logged path uses the lower-case id.
  auto challenge = call("mfa_challenge", {{"factorId", "{" + upper(id) + "}"}});
  ASSERT_TRUE(challenge) << challenge.error();
  EXPECT_EQ((*challenge)["expires_at"], now_epoch_seconds(clock()) + 300);
  EXPECT_EQ((*challenge)["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(logged(path), 1u);

  EXPECT_EQ(call("mfa_challenge", {{"factorId", "factor-1"}}), failure(kInvalidFactorId));
  // Not among the person's TOTP factors: the challenge endpoint is never reached.
  EXPECT_EQ(call("mfa_challenge", {{"factorId", "5e4a3b2c-1d0e-4f9a-8b7c-6d5e4f3a2b1c"}}),
            failure(kFactorNotFoundCode));
  // Two user-record reads across these three challenges, since sign_in reads none: the first
  // challenge and the phone id. The malformed id was refused without reading the list.
  EXPECT_EQ(logged(kUserRoute), 2u);

  // An expiry equal to now, one 86,401 seconds ahead, and one that is a string are each rejected.
  const std::uint64_t now = now_epoch_seconds(clock());
  for (const nlohmann::json& expires_at :
       {nlohmann::json(now), nlohmann::json(now + 86'401), nlohmann::json("soon")}) {
    ASSERT_TRUE(backend_->queue_fault(
        {{"route", path},
         {"body", {{"id", "0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b"}, {"expires_at", expires_at}}}}));
    EXPECT_EQ(call("mfa_challenge", {{"factorId", id}}), failure(kAuthInvalidResponse))
        << expires_at;
  }
  // Four challenge requests: the first plus the three whose replies were rejected, so each
  // rejection came after the request was sent.
  EXPECT_EQ(logged(path), 4u);
}

// A removal: an unverified factor needs no security status; a verified one needs a status
// that passes, which the stand-in derives from the session's last verification.
TEST_F(FactorCommandsTest, RemovesAnUnverifiedFactorWithoutReadingTheSecurityStatus) {
  sign_in();
  std::string id = add_factor();
  // An upper-case id is accepted; the deletion is logged under the lower-case path.
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", upper(id)}}),
            CommandResult(nlohmann::json{{"removed", true}}));
  // No action call was made: an unverified factor is removed without reading the security status.
  EXPECT_EQ(logged(kActionRoute), 0u);
  EXPECT_EQ(logged(std::string(kFactorsRoute) + "/" + id), 1u);
  EXPECT_EQ(listed_factors(), nlohmann::json::array());
  EXPECT_EQ(exchanges(), 0u);
  // A second removal finds no factor; an empty id is refused as invalid.
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", id}}), failure(kFactorNotFoundCode));
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", ""}}), failure(kInvalidFactorId));
}

TEST_F(FactorCommandsTest, AVerifiedFactorStaysUnlessTheSecurityStatusPasses) {
  sign_in();
  std::string id = add_factor("Phone", true);
  const nlohmann::json trusted = {
      {"factor_id", id}, {"trusted_at", "2026-01-01T00:00:00.000000Z"}, {"source", "first_setup"}};
  const std::uint64_t now = now_epoch_seconds(clock());
  // Fresh for 600 seconds until now+600, with the factor itself trusted and bootstrap consumed.
  const nlohmann::json passing = {{"fresh", true},
                                  {"enrolled", true},
                                  {"fresh_seconds", 600},
                                  {"fresh_until", now + 600},
                                  {"factor_trust",
                                   {{"session_factor_trusted", true},
                                    {"provider_enrolled", true},
                                    {"recovery", nullptr},
                                    {"trusted_factors", nlohmann::json::array({trusted})},
                                    {"bootstrap", "consumed"},
                                    {"primary_methods", nlohmann::json::array({"oauth"})}}}};
  std::string same_in_upper = upper(id);
  struct Case {
    const char* name;
    nlohmann::json changes;
  };
  // Each refused case changes one thing: fresh_seconds of 59, fresh_until one second past, four
  // trusted factors, bootstrap still eligible, or two trusted ids that differ only in case.
  const std::vector<Case> refused = {
      {"fresh_seconds 59", {{"fresh_seconds", 59}}},
      {"fresh_until in the past", {{"fresh_until", now - 1}}},
      {"four trusted factors",
       {{"factor_trust",
         {{"trusted_factors",
           nlohmann::json::array({trusted,
                                  {{"factor_id", "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"},
                                   {"trusted_at", "2026-01-01T00:00:00.000000Z"},
                                   {"source", "backup"}},
                                  {{"factor_id", "2a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"},
                                   {"trusted_at", "2026-01-01T00:00:00.000000Z"},
                                   {"source", "backup"}},
                                  {{"factor_id", "3a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"},
                                   {"trusted_at", "2026-01-01T00:00:00.000000Z"},
                                   {"source", "backup"}}})}}}}},
      {"bootstrap eligible", {{"factor_trust", {{"bootstrap", "eligible"}}}}},
      {"two trusted ids that differ only in case",
       {{"factor_trust",
         {{"trusted_factors", nlohmann::json::array({trusted,
                                                     {{"factor_id", same_in_upper},
                                                      {"trusted_at", "2026-01-01T00:00:00.000000Z"},
                                                      {"source", "backup"}}})}}}}},
  };
  for (const Case& c : refused) {
    // merge_patch replaces arrays whole and patches objects key by key, so trusted_factors is
    // replaced, while the other factor_trust keys keep their passing values.
    nlohmann::json status = passing;
    status.merge_patch(c.changes);
    ASSERT_TRUE(backend_->set_action_reply("security_status", 200, status));
    EXPECT_EQ(call("mfa_unenroll", {{"factorId", id}}), failure(kFreshVerificationRequiredCode))
        << c.name;
  }
  // No deletion reached the service, and there was exactly one status read per refused case.
  EXPECT_EQ(logged(std::string(kFactorsRoute) + "/" + id), 0u);
  EXPECT_EQ(logged(kActionRoute), refused.size());

  // The status read goes through the factor request, not the action call: its 401 is not
  // renewed and resent.
  ASSERT_TRUE(backend_->set_action_reply("security_status", 401, {{"error", "invalid_session"}}));
  // A 401 becomes kSessionChanged, a 409 passes its error through, and a 500 gives
  // kServiceUnavailable.
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", id}}), failure(kSessionChanged));
  ASSERT_TRUE(backend_->set_action_reply("security_status", 409, {{"error", "mfa_required"}}));
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", id}}), failure("mfa_required"));
  ASSERT_TRUE(backend_->set_action_reply("security_status", 500, nlohmann::json::array()));
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", id}}), failure(kServiceUnavailable));
  // None of these status failures led to a token exchange.
  EXPECT_EQ(exchanges(), 0u);

  // Passing, the removal still takes a token at "aal2": the service refuses this one.
  ASSERT_TRUE(backend_->set_action_reply("security_status", 200, passing));
  // Even with a passing status, the service refuses the removal with insufficient_aal, and the
  // factor stays listed.
  EXPECT_EQ(call("mfa_unenroll", {{"factorId", id}}), failure("insufficient_aal"));
  EXPECT_EQ(listed_factors().size(), 1u);
}

}  // namespace
}  // namespace orvane::account
