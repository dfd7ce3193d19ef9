// The road this build links, registered as the program registers it. The test build is a
// release build: it starts with its one set of endpoints whatever the data folder holds, and
// refuses endpoint switching and test placements without changing anything.
#include "desktop/app/build_road.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/delivery/delivery_commands.h"
#include "desktop/shell/app_commands.h"
#include "desktop/shell/build_settings.h"
#include "desktop/shell/tests/command_fixture.h"
#include "platform/http/backend_config.h"

namespace orvane::desktop {
namespace {

// Skips in developer builds, so each test here checks only the release road.
class ReleaseRoadTest : public shell::CommandFixture {
 protected:
  void SetUp() override {
    if (build_settings::kDeveloperBuild) GTEST_SKIP() << "a developer build takes the other road";
  }
};

TEST_F(ReleaseRoadTest, StartsWithTheBuildsEndpointsWhateverTheFolderHolds) {
  // Writes "development" into the folder's developer-environment file; the road must still choose
  // production.
  std::ofstream(folder.path() / "developer-environment") << "development";
  const BuildRoad road = build_road(folder.path());
  const http::BackendConfig built = http::backend_config_from_build_settings();
  EXPECT_EQ(road.endpoints.backend.base_url, built.base_url);
  EXPECT_EQ(road.endpoints.backend.publishable_key, built.publishable_key);
  EXPECT_EQ(road.endpoints.environment, "production");
  EXPECT_FALSE(road.endpoints.developer_build);
  EXPECT_FALSE(road.endpoints.production_configured);
}

TEST_F(ReleaseRoadTest, RefusesEndpointSwitchingAndTestPlacementsChangingNothing) {
  BuildRoad road = build_road(folder.path());
  // Registered through the same calls run_app makes, so the refusals come from the road's own
  // handlers.
  ASSERT_TRUE(shell::register_app_commands(table, "0.1.6", std::move(road.switch_endpoints)));
  ASSERT_TRUE(delivery::register_delivery_commands(table, std::move(road.start_test_delivery)));
  const account::Session session{"access", "refresh", 4'000'000'000, "https://127.0.0.1:1"};
  // A restored session lets the test check afterwards that the refused commands left it unchanged.
  build_state([&](shell::AppStateInit& init) { init.restored_session = session; });

  // Both environments are refused, including the one the build already uses.
  for (const char* environment : {"development", "production"}) {
    EXPECT_EQ(dispatch("developer_environment_set", {{"environment", environment}}),
              shell::CommandResult(std::unexpected(std::string(kEndpointSwitchingRefused))));
  }
  // Each placement style is refused even when rotation is asked for.
  for (const char* style : {"card", "menu"}) {
    EXPECT_EQ(dispatch("test_delivery_start", {{"style", style}, {"rotate", true}}),
              shell::CommandResult(std::unexpected(std::string(delivery::kTestDeliveryRefused))));
  }

  // The cache must be free to lock and still hold the session given at set-up.
  auto cache = state->session_cache.try_lock();
  ASSERT_TRUE(cache);
  EXPECT_EQ((*cache)->session, session);
  // Nothing else changed: no marker file was written, no exit or restart was asked for, no test
  // epoch or running test delivery began, and no event reached the app.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "developer-environment"));
  EXPECT_FALSE(app->exit_status());
  EXPECT_FALSE(app->restarted());
  EXPECT_EQ(state->test_epoch.load(), 0u);
  EXPECT_FALSE(state->test_delivery_running.load());
  EXPECT_TRUE(app->events().empty());
}

}  // namespace
}  // namespace orvane::desktop
