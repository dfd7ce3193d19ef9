// The pure pieces of Google sign-in: the flow's secrets, the authorisation address, and the
// reading of the settings and code-exchange replies.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/account/authorization_url.h"
#include "desktop/account/code_exchange.h"
#include "desktop/account/pkce.h"
#include "desktop/account/provider_settings.h"
#include "desktop/account/sign_in_texts.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {
namespace {

// An empty string also counts as lower hex, since find_first_not_of finds nothing in it.
bool is_lower_hex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

TEST(FlowSecretsTest, ChallengeIsTheUrlSafeSha256OfTheVerifier) {
  // Worked out with `openssl dgst -sha256 -binary | basenc --base64url`, padding removed.
  EXPECT_EQ(code_challenge("0123456789abcdef0123456789abcdef0123456789abcdef"
                           "0123456789abcdef0123456789abcdef0123456789abcdef"),
            "QVOun35GiuMdCnKAggP1D-OrR1zSWMGrPWTdOIWS3EI");
  // A three-character input shows that code_challenge hashes any length, not only a verifier-sized
  // one.
  EXPECT_EQ(code_challenge("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
}

// Runs three flows. The nonce must be a lower-case, hyphenated version-4 UUID; the version is the
// high four bits of byte 6. One set collects both nonces and verifiers, so no value may repeat
// across any of the six.
TEST(FlowSecretsTest, EveryFlowGetsFreshWellFormedSecrets) {
  std::set<std::string> seen;
  for (int flow = 0; flow < 3; ++flow) {
    auto secrets = make_flow_secrets();
    ASSERT_TRUE(secrets) << secrets.error();
    ASSERT_EQ(secrets->nonce.size(), 36u);
    auto nonce = runtime::Uuid::parse(secrets->nonce);
    ASSERT_TRUE(nonce);
    EXPECT_EQ(nonce->hyphenated(), secrets->nonce);  // lower case, hyphenated
    EXPECT_EQ(nonce->bytes()[6] >> 4, 4);            // version 4
    EXPECT_EQ(secrets->callback_path(), "/auth/callback/" + secrets->nonce);

    // The verifier is 96 lower-case hex characters.
    EXPECT_EQ(secrets->verifier.size(), 96u);
    EXPECT_TRUE(is_lower_hex(secrets->verifier));
    EXPECT_EQ(secrets->challenge, code_challenge(secrets->verifier));
    // The digest is 32 bytes, and 32 × 8 / 6 ≈ 42.7 rounds up to 43 base64url characters once
    // padding is removed.
    EXPECT_EQ(secrets->challenge.size(), 43u);
    EXPECT_TRUE(seen.insert(secrets->nonce).second);
    EXPECT_TRUE(seen.insert(secrets->verifier).second);
  }
}

constexpr std::string_view kUrlNonce = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
// This is the same challenge the first hashing case produces.
constexpr std::string_view kChallenge = "QVOun35GiuMdCnKAggP1D-OrR1zSWMGrPWTdOIWS3EI";

// The redirect_to value is percent-encoded in full. The keys follow a fixed order and end with
// prompt=select_account.
std::string expected_query() {
  return "?provider=google"
         "&redirect_to=http%3A%2F%2F127.0.0.1%3A49152%2Fauth%2Fcallback%2F" +
         std::string(kUrlNonce) + "&code_challenge=" + std::string(kChallenge) +
         "&code_challenge_method=s256&prompt=select_account";
}

// Only the origin of the base is kept: path, query and fragment are dropped, the host is
// lower-cased, and a non-default port stays.
TEST(AuthorizationUrlTest, ReplacesPathQueryAndFragmentAndListsTheKeysInOrder) {
  struct Case {
    std::string base;
    std::string origin;
  };
  const std::vector<Case> cases = {
      {"https://project.example.co", "https://project.example.co"},
      {"https://project.example.co/", "https://project.example.co"},
      {"https://project.example.co/some/path?x=1#f", "https://project.example.co"},
      {"https://Project.Example.CO:8443/p", "https://project.example.co:8443"},
      {"https://127.0.0.1:40000", "https://127.0.0.1:40000"},
  };
  for (const Case& given : cases) {
    auto address = authorization_url(given.base, "127.0.0.1:49152", kUrlNonce, kChallenge);
    ASSERT_TRUE(address) << given.base;
    EXPECT_EQ(*address, given.origin + "/auth/v1/authorize" + expected_query()) << given.base;
  }
}

// Refuses an empty or unparsable base, plain http, any user or password part, other schemes, and
// https with no host. Every case gives the same configuration text.
TEST(AuthorizationUrlTest, RefusesBaseUrlsThatAreNotPlainHttps) {
  for (std::string_view base :
       {"", "not a url", "http://project.example.co", "https://user@project.example.co",
        "https://:secret@project.example.co", "ftp://project.example.co", "https://"}) {
    EXPECT_EQ(authorization_url(base, "127.0.0.1:49152", kUrlNonce, kChallenge),
              std::unexpected(std::string(kInvalidSignInConfiguration)))
        << base;
  }
}

// Builds a reply with only a status and a body, so the readers can be tested without a server.
http::Result<http::Response> reply(int status, std::string body) {
  http::Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

const http::Result<http::Response> kTransportFailure =
    std::unexpected(http::Error{http::ErrorCode::connect_failed, "refused"});

TEST(ProviderSettingsTest, RequestCarriesTheKeyToTheSettingsRoute) {
  // The request is a GET to the settings route, and its only header is the apikey.
  const http::Request request = provider_settings_request("https://p.example.co", "key");
  EXPECT_EQ(request.method, http::Method::get);
  EXPECT_EQ(request.url, "https://p.example.co/auth/v1/settings");
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0].name, "apikey");
  EXPECT_EQ(request.headers[0].value, "key");
}

// Only a 2xx reply whose external.google is the JSON true counts as enabled; 204 qualifies too. A
// string, a number, false, a missing key or the wrong shape means not enabled. Bad JSON or a
// repeated key is a failure. A 301 counts as unavailable even when its body says true.
TEST(ProviderSettingsTest, GoogleCountsAsEnabledOnlyWhenTrue) {
  struct Case {
    http::Result<http::Response> reply;
    std::expected<void, std::string> expected;
  };
  const auto refused = [](std::string_view text) {
    return std::expected<void, std::string>(std::unexpected(std::string(text)));
  };
  const std::vector<Case> cases = {
      {reply(200, R"({"external": {"google": true, "email": true}})"), {}},
      {reply(204, R"({"external": {"google": true}})"), {}},
      {reply(200, R"({"external": {"google": "true"}})"), refused(kGoogleNotEnabled)},
      {reply(200, R"({"external": {"google": 1}})"), refused(kGoogleNotEnabled)},
      {reply(200, R"({"external": {"google": false}})"), refused(kGoogleNotEnabled)},
      {reply(200, R"({"external": {}})"), refused(kGoogleNotEnabled)},
      {reply(200, R"({"external": [true]})"), refused(kGoogleNotEnabled)},
      {reply(200, R"({"google": true})"), refused(kGoogleNotEnabled)},
      {reply(200, "[]"), refused(kGoogleNotEnabled)},
      {reply(200, "{\"external\": "), refused(kSignInFailed)},
      {reply(200, R"({"external": {"google": true}, "external": {}})"), refused(kSignInFailed)},
      {reply(301, R"({"external": {"google": true}})"), refused(kSignInServiceUnavailable)},
      {reply(503, "unavailable"), refused(kSignInServiceUnavailable)},
      {kTransportFailure, refused(kSignInFailed)},
  };
  for (const Case& given : cases) {
    EXPECT_EQ(read_provider_settings(given.reply), given.expected)
        << (given.reply ? given.reply->body : "transport failure");
  }
}

// The grant type is in the query string. The body lists auth_code before code_verifier, and there
// are exactly two headers, apikey first.
TEST(CodeExchangeTest, RequestPostsCodeThenVerifierWithTheKey) {
  const http::Request request =
      code_exchange_request("https://p.example.co", "key", "the-code", "the-verifier");
  EXPECT_EQ(request.method, http::Method::post);
  EXPECT_EQ(request.url, "https://p.example.co/auth/v1/token?grant_type=pkce");
  EXPECT_EQ(request.body, R"({"auth_code":"the-code","code_verifier":"the-verifier"})");
  EXPECT_FALSE(request.timeout);  // only the client's own time-out
  ASSERT_EQ(request.headers.size(), 2u);
  EXPECT_EQ(request.headers[0].name, "apikey");
  EXPECT_EQ(request.headers[0].value, "key");
  EXPECT_EQ(request.headers[1].name, "Content-Type");
  EXPECT_EQ(request.headers[1].value, "application/json");
}

// Any 2xx whose body is JSON is returned as it is, even an array. A 2xx that is not JSON gives the
// invalid-reply text. Any other status, 302 included, gives not-verified, and a transport failure
// gives not-finished.
TEST(CodeExchangeTest, AnyJsonOfASuccessIsTheTokenReply) {
  EXPECT_EQ(read_code_exchange(reply(200, R"({"access_token": "a", "refresh_token": "r"})")),
            nlohmann::json({{"access_token", "a"}, {"refresh_token", "r"}}));
  EXPECT_EQ(read_code_exchange(reply(201, "[1]")), nlohmann::json::array({1}));
  EXPECT_EQ(read_code_exchange(reply(200, "not json")),
            std::unexpected(std::string(kExchangeReplyInvalid)));
  EXPECT_EQ(read_code_exchange(reply(400, R"({"error_code": "bad_code_verifier"})")),
            std::unexpected(std::string(kExchangeNotVerified)));
  EXPECT_EQ(read_code_exchange(reply(302, "")), std::unexpected(std::string(kExchangeNotVerified)));
  EXPECT_EQ(read_code_exchange(kTransportFailure),
            std::unexpected(std::string(kExchangeNotFinished)));
}

}  // namespace
}  // namespace orvane::account
