/*
 * Checks session_from_token_reply against one fixed wall time. A table of "expires_in" values
 * covers the expiry arithmetic. Further tests cover copying the tokens and project URL, clamping a
 * time before the epoch to zero, and rejecting replies whose tokens are not strings. Each case
 * builds its reply, through tokens_with or inline, and compares the Session or the error text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "desktop/account/sign_in_texts.h"
#include "desktop/account/token_session.h"

namespace orvane::account {
namespace {

constexpr std::uint64_t kNow = 1'767'225'600;  // 2026-01-01T00:00:00Z
// The extra 999 ms shows the clock is floored to whole seconds, not rounded: every expected expiry
// below starts from kNow, not kNow + 1.
const runtime::WallTime kWallNow =
    runtime::WallTime(std::chrono::seconds(kNow)) + std::chrono::milliseconds(999);

// std::nullopt leaves "expires_in" out entirely, while a json null sends the member holding null;
// the table covers both.
nlohmann::json tokens_with(std::optional<nlohmann::json> expires_in) {
  nlohmann::json reply = {{"access_token", "a"}, {"refresh_token", "r"}};
  if (expires_in) reply["expires_in"] = std::move(*expires_in);
  return reply;
}

TEST(TokenSessionTest, ExpiryIsNowPlusANonNegativeIntegerElseAnHour) {
  struct Case {
    std::optional<nlohmann::json> expires_in;
    std::uint64_t expires_at;
  };
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // kMax - kNow reaches the largest value exactly without wrapping, and kMax would overflow so it
  // saturates; -1, 1.5, "60", null and a missing member all fall back to 3600.
  const std::vector<Case> cases = {
      {60, kNow + 60},
      {0, kNow},
      {86'401, kNow + 86'401},  // no upper bound here, unlike a refresh
      {kMax - kNow, kMax},
      {kMax, kMax},  // saturates
      {-1, kNow + 3600},
      {1.5, kNow + 3600},
      {"60", kNow + 3600},
      {nullptr, kNow + 3600},
      {std::nullopt, kNow + 3600},
  };
  for (const Case& given : cases) {
    auto session =
        session_from_token_reply(tokens_with(given.expires_in), kWallNow, "https://p.example.co");
    // Labels each failure with the JSON text of the value, or "absent" when the member was left
    // out.
    const std::string shown = given.expires_in ? given.expires_in->dump() : "absent";
    ASSERT_TRUE(session) << shown;
    EXPECT_EQ(session->expires_at, given.expires_at) << shown;
  }
}

TEST(TokenSessionTest, CopiesTokensAndProject) {
  // An empty access token and a 20,000-byte refresh token are kept as given, since this path
  // applies no length limit; the extra "user" member is ignored.
  auto session = session_from_token_reply(
      {{"access_token", ""}, {"refresh_token", std::string(20'000, 'r')}, {"user", {}}}, kWallNow,
      "https://p.example.co");
  ASSERT_TRUE(session);
  EXPECT_EQ(*session, (Session{"", std::string(20'000, 'r'), kNow + 3600, "https://p.example.co"}));
}

TEST(TokenSessionTest, BeforeTheEpochCountsFromZero) {
  // One hour before the epoch floors to a negative count that is clamped to 0, so the expiry is 0
  // + 10.
  auto session = session_from_token_reply(tokens_with(10),
                                          runtime::WallTime(-std::chrono::hours(1)), "https://p");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->expires_at, 10u);
}

TEST(TokenSessionTest, TokensMustBeStrings) {
  // A missing token, a number or null in place of a token, an array and a bare string all give the
  // same kInvalidSessionText.
  for (const nlohmann::json& reply :
       {nlohmann::json{{"access_token", "a"}}, nlohmann::json{{"refresh_token", "r"}},
        nlohmann::json{{"access_token", 1}, {"refresh_token", "r"}},
        nlohmann::json{{"access_token", "a"}, {"refresh_token", nullptr}},
        nlohmann::json::array({"a", "r"}), nlohmann::json("a")}) {
    EXPECT_EQ(session_from_token_reply(reply, kWallNow, "https://p"),
              std::unexpected(std::string(kInvalidSessionText)))
        << reply.dump();
  }
}

}  // namespace
}  // namespace orvane::account
