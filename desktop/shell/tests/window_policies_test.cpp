/*
 * Tests the main window's policy functions and the policy set built from them, then how
 * data_folder picks its base folder from the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/shell/data_folder.h"
#include "desktop/shell/window_policies.h"

namespace orvane::desktop {
namespace {

TEST(WindowPoliciesTest, NavigationStaysOnTheOwnOrigin) {
  EXPECT_TRUE(navigation_filter("orvane://localhost/index.html?tab=Reports"));
  EXPECT_TRUE(navigation_filter("orvane://localhost/design-system.html"));
  EXPECT_FALSE(navigation_filter("https://checkout.example.com/"));
  EXPECT_FALSE(navigation_filter("orvane://localhost:1420/index.html"));
  EXPECT_FALSE(navigation_filter("http://localhost:1420/"));
  EXPECT_FALSE(navigation_filter("file:///etc/passwd"));
}

TEST(WindowPoliciesTest, NewWindowsAndDownloadsAreRefused) {
  // Even a URL of the served origin cannot open a window. A download request is refused (false),
  // while the finished notice answers true.
  EXPECT_FALSE(refuse_new_window("orvane://localhost/index.html"));
  EXPECT_FALSE(refuse_downloads(shell::DownloadEvent::kRequested));
  EXPECT_TRUE(refuse_downloads(shell::DownloadEvent::kFinished));
  shell::WindowPolicies policies = main_window_policies();
  EXPECT_FALSE(policies.navigation("https://example.com/"));
  EXPECT_FALSE(policies.new_window("orvane://localhost/"));
  EXPECT_FALSE(policies.download(shell::DownloadEvent::kRequested));
}

TEST(DataFolderTest, FollowsXdgDataHomeThenHome) {
  const char* saved_xdg = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  // The values are copied because a later setenv may overwrite the text getenv pointed at.
  std::string xdg = saved_xdg ? saved_xdg : "", home = saved_home ? saved_home : "";

  setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(*data_folder("com.orvane.desktop"), "/data/com.orvane.desktop");
  // A relative XDG_DATA_HOME is passed over, so the folder falls back to HOME/.local/share.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/me", 1);
  EXPECT_EQ(*data_folder("com.orvane.desktop"), "/home/me/.local/share/com.orvane.desktop");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  // With neither variable set, data_folder gives an empty result.
  EXPECT_FALSE(data_folder("com.orvane.desktop"));

  // Only variables that were set are restored; one that was absent stays unset by the lines above.
  if (saved_xdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  if (saved_home) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace orvane::desktop
