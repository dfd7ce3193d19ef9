#include <gtest/gtest.h>

#include "desktop/shell/trusted_origin.h"

namespace orvane::desktop {
namespace {

TEST(TrustedOriginTest, OnlyTheServedOriginIsTrusted) {
  struct Case {
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"orvane://localhost/", true},
      {"orvane://localhost", true},
      {"orvane://localhost/index.html?tab=Reports#top", true},
      {"orvane://localhost/design-system.html", true},
      {"orvane://localhost:1420/", false},  // explicit port
      {"orvane://localhost:0/", false},
      {"orvane://user@localhost/", false},  // credentials
      {"orvane://:secret@localhost/", false},
      {"orvane://LOCALHOST/", false},  // opaque hosts keep their case
      {"orvane://localhost.example/", false},
      {"orvane://127.0.0.1/", false},
      {"orvane:///index.html", false},      // empty host
      {"orvane:index.html", false},         // no host
      {"http://orvane.localhost/", false},  // not served on Linux
      {"http://localhost/", false},
      {"http://localhost:1420/", false},
      {"https://localhost/", false},
      {"https://example.com/", false},
      {"http://ipc.localhost/", false},
      {"file:///index.html", false},
      {"data:text/html,hi", false},
      {"about:blank", false},
      {"not a url", false},
  };
  for (const Case& c : cases) {
    // Streaming the URL into the expectation names the failing row, since all rows share this one
    // assertion.
    EXPECT_EQ(is_trusted_origin_text(c.url), c.trusted) << c.url;
  }
}

}  // namespace
}  // namespace orvane::desktop
