#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/shell/data_folder.h"
#include "desktop/shell/developer_environment.h"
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
  EXPECT_FALSE(refuse_new_window("orvane://localhost/index.html"));
  EXPECT_FALSE(refuse_downloads(shell::DownloadEvent::kRequested));
  EXPECT_TRUE(refuse_downloads(shell::DownloadEvent::kFinished));
  shell::WindowPolicies policies = main_window_policies();
  EXPECT_FALSE(policies.navigation("https://example.com/"));
  EXPECT_FALSE(policies.new_window("orvane://localhost/"));
  EXPECT_FALSE(policies.download(shell::DownloadEvent::kRequested));
}

TEST(DeveloperEnvironmentTest, ReleaseBuildDecodesChecksAndRefuses) {
  std::vector<shell::CommandResult> answers;
  auto call = [&](nlohmann::json args) {
    return shell::CommandCall(
        "developer_environment_set", std::move(args), "main", shell::WebViewRef(), nullptr,
        shell::CommandReply([&](shell::CommandResult r) { answers.push_back(std::move(r)); }));
  };
  int checks = 0;
  CallerCheck trusted = [&](const shell::CommandCall&) -> std::expected<void, std::string> {
    ++checks;
    return {};
  };
  CallerCheck untrusted = [&](const shell::CommandCall&) -> std::expected<void, std::string> {
    ++checks;
    return std::unexpected("Untrusted window.");
  };

  EXPECT_EQ(developer_environment_set_release(call({{"environment", 3}}), trusted).error(),
            "Invalid argument \"environment\" for command \"developer_environment_set\": "
            "expected a string.");
  EXPECT_EQ(checks, 0);  // nothing else runs on an argument error
  EXPECT_EQ(
      developer_environment_set_release(call({{"environment", "staging"}}), untrusted).error(),
      "Untrusted window.");
  EXPECT_EQ(developer_environment_set_release(call({{"environment", "staging"}}), trusted).error(),
            kEndpointSwitchingRefused);
  EXPECT_EQ(checks, 2);
}

TEST(DataFolderTest, FollowsXdgDataHomeThenHome) {
  const char* saved_xdg = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  std::string xdg = saved_xdg ? saved_xdg : "", home = saved_home ? saved_home : "";

  setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(*data_folder("com.orvane.desktop"), "/data/com.orvane.desktop");
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/me", 1);
  EXPECT_EQ(*data_folder("com.orvane.desktop"), "/home/me/.local/share/com.orvane.desktop");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(data_folder("com.orvane.desktop"));

  if (saved_xdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  if (saved_home) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace orvane::desktop
