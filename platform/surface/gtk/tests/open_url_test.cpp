#include <gtest/gtest.h>

#include "platform/surface/gtk/gtk_driver.h"

namespace orvane::surface {
namespace {

// Only an absolute URI reaches a launcher; none of these may start anything.
TEST(GtkOpenUrl, RefusesTextThatIsNotAnAbsoluteUri) {
  auto driver = make_gtk_driver();
  for (const char* text : {"", "not a url", "/etc/passwd", "example.com/path",
                           "https://exa mple.com/", "https://example.com/\n"}) {
    EXPECT_FALSE(driver->open_url(text)) << text;
  }
}

}  // namespace
}  // namespace orvane::surface
