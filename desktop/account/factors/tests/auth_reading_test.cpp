// Reading what the authentication service answers: error replies, identifiers, token claims,
// tokens and challenge expiry.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "desktop/account/backend_action.h"
#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/auth_request.h"
#include "desktop/account/factors/factor_list.h"
#include "desktop/account/factors/factor_texts.h"
#include "desktop/account/session_refresh.h"
#include "desktop/account/token_reply.h"
#include "platform/runtime/base64.h"

namespace orvane::account {
namespace {

// kAuthInvalidResponse as a std::string, matching the error type of the readers' results compared
// against below.
const std::string kInvalid(kAuthInvalidResponse);

// The cases set the precedence: insufficient_aal and mfa_factor_name_conflict pass through even at
// 403 or 500; otherwise 401 and 403 mean kSessionChanged; 408, 429 and 5xx mean
// kSignInServiceUnavailable; other 4xx pass a listed code through; an unlisted code, a non-string
// code or a body that is no object gives kAuthRequestRefused.
TEST(AuthResponseError, ListedCodesStatusesAndTheRestInOrder) {
  struct Case {
    std::uint16_t status;
    nlohmann::json body;
    std::string_view expected;
  };
  auto code = [](const char* c) { return nlohmann::json{{"error_code", c}}; };
  const std::vector<Case> cases = {
      {403, code("insufficient_aal"), "insufficient_aal"},
      {500, code("mfa_factor_name_conflict"), "mfa_factor_name_conflict"},
      {401, code("mfa_verification_failed"), kSessionChanged},
      {403, nullptr, kSessionChanged},
      {422, code("mfa_verification_failed"), "mfa_verification_failed"},
      {500, code("mfa_verification_failed"), kSignInServiceUnavailable},
      {408, nullptr, kSignInServiceUnavailable},
      {429, code("too_many_enrolled_mfa_factors"), kSignInServiceUnavailable},
      {599, nullptr, kSignInServiceUnavailable},
      {404, code("mfa_factor_not_found"), "mfa_factor_not_found"},
      {422, code("mfa_challenge_expired"), "mfa_challenge_expired"},
      {400, code("mfa_ip_address_mismatch"), "mfa_ip_address_mismatch"},
      {422, code("mfa_verification_rejected"), "mfa_verification_rejected"},
      {422, code("too_many_enrolled_mfa_factors"), "too_many_enrolled_mfa_factors"},
      {422, code("validation_failed"), kAuthRequestRefused},
      {422, nlohmann::json{{"error_code", nlohmann::json{{"code", "insufficient_aal"}}}},
       kAuthRequestRefused},
      {400, nlohmann::json::array({"insufficient_aal"}), kAuthRequestRefused},
      {404, "mfa_factor_not_found", kAuthRequestRefused},
  };
  // The status and body are streamed into the failure message, so a failing case names itself.
  for (const Case& c : cases) {
    EXPECT_EQ(map_auth_response_error(c.status, c.body), c.expected)
        << c.status << " " << c.body.dump();
  }
}

// The cut counts characters, not bytes: 299 one-byte characters and the first two-byte one make
// 300 characters in 301 bytes, so the cut keeps that character whole and drops the second.
TEST(AuthResponseError, ActionErrorTextIsTheErrorCutTo300Characters) {
  std::string long_error(299, 'e');
  long_error += "\u00e9\u00e9";  // the 300th and 301st characters take two bytes each
  EXPECT_EQ(action_error_text({{"error", long_error}}), long_error.substr(0, 301));
  EXPECT_EQ(action_error_text({{"error", "mfa_required"}}), "mfa_required");
  // A non-string "error" and a null body both fall back to kServiceUnavailable.
  EXPECT_EQ(action_error_text({{"error", {{"code", 1}}}}), kServiceUnavailable);
  EXPECT_EQ(action_error_text(nullptr), kServiceUnavailable);
}

// Upper case, braces, no hyphens and a "urn:uuid:" prefix all read as the same lower-case
// hyphenated id.
TEST(AuthReading, UuidMembersInAnyUsualFormComeBackHyphenatedInLowerCase) {
  const std::string lower = "0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b";
  for (const char* given :
       {"0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b", "0F9F5B8E-3A1C-4D2E-9B7A-6C5D4E3F2A1B",
        "{0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b}", "0f9f5b8e3a1c4d2e9b7a6c5d4e3f2a1b",
        "urn:uuid:0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b"}) {
    EXPECT_EQ(read_uuid_member({{"id", given}}, "id"), lower) << given;
  }
  // Rejected: empty text, a non-UUID text, a number, the id under another key, a bare string
  // instead of an object, and a 65-character text.
  for (const nlohmann::json& value :
       {nlohmann::json{{"id", ""}}, nlohmann::json{{"id", "factor-1"}}, nlohmann::json{{"id", 5}},
        nlohmann::json{{"sub", lower}}, nlohmann::json(lower),
        nlohmann::json{{"id", std::string(65, 'a')}}}) {
    EXPECT_EQ(read_uuid_member(value, "id"), std::unexpected(kInvalid)) << value.dump();
  }
}

// Only the middle part matters to parse_token_claims; the first and last parts are fixed filler.
std::string token_with(std::string_view middle) {
  return "eyJhbGciOiJIUzI1NiJ9." + std::string(middle) + ".c2ln";
}

TEST(AuthReading, TokenClaimsAreTheMiddlePartsJson) {
  const std::string claims = R"({"sub":"u","aal":"aal2"})";
  const std::string middle = runtime::base64url_encode(claims);
  EXPECT_EQ(parse_token_claims(token_with(middle)), nlohmann::json::parse(claims));
  // Two parts are enough: the claims come from the second part even without a third.
  EXPECT_EQ(parse_token_claims("header." + middle), nlohmann::json::parse(claims));
  // Exactly the cap decodes; one byte more does not.
  std::string padded = R"({"p":")";
  // Pads the string value so the whole JSON text is exactly kMaxClaimsBytes: a 6-byte prefix, the
  // filler, and 2 bytes of closing quote and brace.
  padded += std::string(kMaxClaimsBytes - padded.size() - 2, 'x') + "\"}";
  ASSERT_EQ(padded.size(), kMaxClaimsBytes);
  EXPECT_TRUE(parse_token_claims(token_with(runtime::base64url_encode(padded))));
  // One more "x" inside the string keeps the JSON valid, so only its size can make it fail.
  padded.insert(6, "x");
  EXPECT_EQ(parse_token_claims(token_with(runtime::base64url_encode(padded))),
            std::unexpected(kInvalid));
  // Rejected: no dot, base64 padding, characters outside base64url, truncated JSON and a
  // duplicated member.
  for (const std::string& token :
       {std::string("no-dot-at-all"), token_with(middle + "="), token_with("!!!"),
        token_with(runtime::base64url_encode("{\"sub\":")),
        token_with(runtime::base64url_encode(R"({"a":1,"a":2})"))}) {
    EXPECT_EQ(parse_token_claims(token), std::unexpected(kInvalid)) << token;
  }
}

// Exactly kMaxTokenBytes passes; one byte more, empty text, a number, a missing member or a null
// reply all give kIncompleteCredentials rather than kAuthInvalidResponse.
TEST(AuthReading, TokenMembersAreTextOfOneTo16384Bytes) {
  const std::string incomplete(kIncompleteCredentials);
  EXPECT_EQ(read_token_member({{"access_token", std::string(kMaxTokenBytes, 'a')}}, "access_token"),
            std::string(kMaxTokenBytes, 'a'));
  for (const nlohmann::json& reply :
       {nlohmann::json{{"access_token", std::string(kMaxTokenBytes + 1, 'a')}},
        nlohmann::json{{"access_token", ""}}, nlohmann::json{{"access_token", 1}},
        nlohmann::json::object(), nlohmann::json(nullptr)}) {
    EXPECT_EQ(read_token_member(reply, "access_token"), std::unexpected(incomplete))
        << reply.dump().substr(0, 40);
  }
}

TEST(AuthReading, AChallengeExpiresAfterNowAndAtMostADayAhead) {
  constexpr std::uint64_t now = 1'900'000'000;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    nlohmann::json expires_at;
    std::uint64_t now;
    bool ok;
  };
  // The expiry must be an integer in (now, now + 86400]: now + 1 and now + 86400 pass, now and now
  // + 86401 fail, and a double, a string, a negative number or null fail even in range. With now
  // at max - 10 an expiry of max still passes, so the upper bound must not wrap.
  for (const Case& c : std::vector<Case>{{now + 1, now, true},
                                         {now + 86'400, now, true},
                                         {now, now, false},
                                         {now + 86'401, now, false},
                                         {now - 1, now, false},
                                         {static_cast<double>(now + 60), now, false},
                                         {std::to_string(now + 60), now, false},
                                         {-5, now, false},
                                         {nullptr, now, false},
                                         {max, max - 10, true}}) {
    EXPECT_EQ(challenge_expiry_ok(c.expires_at, c.now), c.ok) << c.expires_at.dump();
  }
}

// Ids compare as exact text, not as parsed UUIDs: the upper-case spelling of a listed id is not
// found, entries that are no object or have a numeric id are passed over, and an object instead of
// a list finds nothing.
TEST(AuthReading, AFactorIsInTheListByItsIdByteForByte) {
  const nlohmann::json factors =
      nlohmann::json::array({5, nlohmann::json{{"id", 7}},
                             nlohmann::json{{"id", "0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b"}}});
  EXPECT_TRUE(factor_in_list(factors, "0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b"));
  EXPECT_FALSE(factor_in_list(factors, "0F9F5B8E-3A1C-4D2E-9B7A-6C5D4E3F2A1B"));
  EXPECT_FALSE(factor_in_list(factors, "7"));
  EXPECT_FALSE(factor_in_list(nlohmann::json::object(), "x"));
}

}  // namespace
}  // namespace orvane::account
