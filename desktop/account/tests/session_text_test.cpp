/*
 * Checks that write_session_text and read_session_text agree on a Session's text form. The writer
 * emits four keys in a fixed order with no white space and escapes the quote in the access token.
 * The reader takes either an object in any key order or a four-element array in the writer's field
 * order. It skips unknown keys whatever they hold, but refuses any top-level key given twice,
 * missing keys, wrong types, numbers that are not plain non-negative integers, values above
 * UINT64_MAX and trailing text.
 */
#include "desktop/account/session_text.h"

#include <gtest/gtest.h>

namespace orvane::account {
namespace {

// The access token holds an escaped quote, so every case checks string escaping on both the write
// and the read side.
const Session kSession{"access\"1", "refresh-1", 1'700'000'000, "https://p.example.co"};

TEST(SessionTextTest, WritesTheFourKeysInOrderWithoutWhiteSpace) {
  EXPECT_EQ(write_session_text(kSession).value(),
            R"({"access_token":"access\"1","refresh_token":"refresh-1",)"
            R"("expires_at":1700000000,"project_url":"https://p.example.co"})");
  Session latest = kSession;
  // UINT64_MAX is the largest value the field holds; writing must print all 20 digits of
  // 18446744073709551615, and reading must give back the same Session.
  latest.expires_at = UINT64_MAX;
  auto text = write_session_text(latest).value();
  EXPECT_NE(text.find("\"expires_at\":18446744073709551615,"), std::string::npos);
  EXPECT_EQ(read_session_text(text).value(), latest);
}

// Each case either names the expires_at the reader must produce, or leaves it empty when the text
// must be refused; every accepted case shares the same other three values.
TEST(SessionTextTest, ReadsObjectsAndArraysStrictly) {
  const std::string tail = R"("refresh_token":"refresh-1","project_url":"https://p.example.co")";
  struct Case {
    std::string text;
    std::optional<std::uint64_t> expires_at;  // none: unreadable
  } cases[] = {
      {R"( {"expires_at":1700000000,"access_token":"access\"1",)" + tail + "} \n", 1'700'000'000},
      {R"({"user":{"id":1},"access_token":"access\"1","expires_at":0,)" + tail + "}", 0},
      // Other keys are skipped whatever their value holds; given twice they are not.
      {R"({"user":{"id":1,"id":2},"access_token":"access\"1","expires_at":0,)" + tail + "}", 0},
      {R"({"user":)" + std::string(200, '[') + std::string(200, ']') +
           R"(,"access_token":"access\"1","expires_at":0,)" + tail + "}",
       0},
      {R"({"user":1,"user":1,"access_token":"access\"1","expires_at":0,)" + tail + "}", {}},
      {R"({"access_token":"access\"1","expires_at":1,"expires_at":2,)" + tail + "}", {}},
      {R"({"access_token":"access\"1",)" + tail + "}", {}},
      {R"({"access_token":7,"expires_at":1,)" + tail + "}", {}},
      {R"({"access_token":"access\"1","expires_at":1.7e9,)" + tail + "}", {}},
      {R"({"access_token":"access\"1","expires_at":1700000000.0,)" + tail + "}", {}},
      {R"({"access_token":"access\"1","expires_at":-1,)" + tail + "}", {}},
      {R"({"access_token":"access\"1","expires_at":"1",)" + tail + "}", {}},
      {R"({"access_token":"access\"1","expires_at":18446744073709551616,)" + tail + "}", {}},
      {R"({"access_token":"access\"1","expires_at":18446744073709551615,)" + tail + "}",
       UINT64_MAX},
      {R"(["access\"1","refresh-1",1700000000,"https://p.example.co"])", 1'700'000'000},
      {R"(["access\"1","refresh-1",1700000000])", {}},
      {R"(["access\"1","refresh-1",1700000000,"https://p.example.co",null])", {}},
      {R"(["access\"1","refresh-1","https://p.example.co",1700000000])", {}},
      {R"(["access\"1","refresh-1",1700000000,"https://p.example.co"] x)", {}},
      {R"("access")", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    auto session = read_session_text(c.text);
    // An empty expected value means the reader must fail, so only the failure is checked.
    if (!c.expires_at) {
      EXPECT_FALSE(session) << c.text;
      continue;
    }
    // gtest builds this message only when the assertion fails, so error() is read only when
    // session holds an error.
    ASSERT_TRUE(session) << c.text << ": " << session.error().describe();
    EXPECT_EQ(session->access_token, "access\"1");
    EXPECT_EQ(session->refresh_token, "refresh-1");
    EXPECT_EQ(session->expires_at, *c.expires_at);
    EXPECT_EQ(session->project_url, "https://p.example.co");
  }
}

}  // namespace
}  // namespace orvane::account
