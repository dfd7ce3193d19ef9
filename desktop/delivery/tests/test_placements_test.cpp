// Test delivery over the command table as a release build and a developer build register it,
// and the development app's test placements, on the manual clock with a headless native layer
// whose main thread is the test's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/delivery/delivery_commands.h"
#include "desktop/delivery/test_delivery_commands.h"
#include "desktop/delivery/test_placements.h"
#include "desktop/native/tests/native_fixture.h"
#include "desktop/shell/delivery_controls.h"
#include "desktop/shell/tests/command_fixture.h"
#include "platform/runtime/spawn.h"

namespace orvane::delivery {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kPlacementVisible = "Test placement is visible. It is not recorded.";

asio::awaitable<void> start_into(std::shared_ptr<shell::AppState> state, TestStyle style,
                                 bool rotate, std::shared_ptr<std::optional<TestOutcome>> outcome) {
  *outcome = co_await start_test_delivery(std::move(state), style, rotate);
}

// The headless native layer of the native tests, held beside the command fixture.
struct HeadlessNative final : native::NativeTest {
  void TestBody() override {}
};

// As a developer build registers the commands; ReleaseTestDeliveryTest as a release build.
class TestDeliveryTest : public shell::CommandFixture {
 protected:
  virtual TestDeliveryStart build_start() const { return run_test_delivery_start; }

  void SetUp() override {
    native.SetUp();
    native.init_enabled();
    ASSERT_TRUE(register_delivery_commands(table, build_start()));
    build_state();
  }
  void TearDown() override {
    app->dispatcher.drop_pending();  // a queued closure holds the state
    native.TearDown();
  }

  // Runs tasks and main-thread closures until neither has anything left to do.
  void settle() {
    do {
      clock.advance(runtime::Duration(0));
    } while (app->dispatcher.run_pending() > 0);
  }
  void advance(runtime::Duration step) {
    clock.advance(step);
    settle();
  }

  std::optional<TestOutcome> start(TestStyle style, bool rotate) {
    auto outcome = std::make_shared<std::optional<TestOutcome>>();
    runtime::spawn(tasks.get_executor(), start_into(state, style, rotate, outcome));
    settle();
    return *outcome;
  }

  bool shown() const {
    return native::NativeTest::layer().panel() != nullptr ||
           native::NativeTest::layer().strip_host() != nullptr;
  }
  // The messages of the "engine" events, and the headlines of the visible ones, in order.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& [name, payload] : app->events()) out.push_back(payload.at("message"));
    return out;
  }
  std::vector<std::string> headlines() {
    std::vector<std::string> out;
    for (const auto& [name, payload] : app->events()) {
      if (payload.at("message") == kPlacementVisible) out.push_back(payload["data"]["headline"]);
    }
    return out;
  }
  bool logged(std::string_view message) {
    const auto lines = state->log.lines();
    return std::ranges::any_of(lines, [&](const std::string& line) {
      return line.ends_with("  " + std::string(message));
    });
  }

  HeadlessNative native;
};

class ReleaseTestDeliveryTest : public TestDeliveryTest {
 protected:
  TestDeliveryStart build_start() const override { return refuse_test_delivery; }
};

TEST_F(ReleaseTestDeliveryTest, StartChecksItsArgumentsAndTheCallerThenRefuses) {
  struct Case {
    const char* name;
    json args;
    const char* label;
    std::string answer;  // the whole error, or its start for an argument error
  } cases[] = {
      {"card", {{"style", "card"}, {"rotate", true}}, "main", std::string(kTestDeliveryRefused)},
      {"menu", {{"style", "menu"}, {"rotate", false}}, "main", std::string(kTestDeliveryRefused)},
      {"unknown style",
       {{"style", "notification"}, {"rotate", false}},
       "main",
       std::string(kInvalidTestStyle)},
      {"untrusted caller",
       {{"style", "notification"}, {"rotate", false}},
       "Main",
       "Untrusted window."},
      {"rotate missing",
       {{"style", "card"}},
       "main",
       "Invalid argument \"rotate\" for command \"test_delivery_start\""},
      {"style mistyped",
       {{"style", 1}, {"rotate", false}},
       "Main",
       "Invalid argument \"style\" for command \"test_delivery_start\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = dispatch("test_delivery_start", c.args, c.label);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_TRUE(answer->error().starts_with(c.answer)) << answer->error();
  }
  EXPECT_FALSE(shown());
  EXPECT_EQ(state->test_epoch.load(), 0u);
  EXPECT_FALSE(state->test_delivery_running.load());
  EXPECT_TRUE(app->events().empty());
}

TEST_F(TestDeliveryTest, ADeveloperBuildStartsThroughTheCommandAfterTheSameChecks) {
  const struct {
    const char* name;
    json args;
    const char* label;
    std::string error;
  } refused[] = {
      {"unknown style",
       {{"style", "notification"}, {"rotate", true}},
       "main",
       std::string(kInvalidTestStyle)},
      {"untrusted caller", {{"style", "card"}, {"rotate", true}}, "Main", "Untrusted window."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto answer = dispatch("test_delivery_start", c.args, c.label);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::unexpected(c.error));
  }
  EXPECT_FALSE(shown());
  EXPECT_EQ(state->test_epoch.load(), 0u);

  auto started = dispatch("test_delivery_start", {{"style", "menu"}, {"rotate", true}});
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(*started, shell::CommandResult(json(nullptr)));
  EXPECT_TRUE(native::NativeTest::layer().strip_host() != nullptr);
  EXPECT_TRUE(state->test_delivery_running.load());
  advance(1min);
  EXPECT_TRUE(logged("test placement visible: style=menu bar, creative=2"));
  ASSERT_TRUE(dispatch("test_delivery_stop").has_value());
  EXPECT_FALSE(shown());
  EXPECT_FALSE(state->test_delivery_running.load());
}

TEST_F(ReleaseTestDeliveryTest, StopWithNothingRunningStillHidesLogsAndReports) {
  native::NativeTest::show({.card = true});
  ASSERT_TRUE(shown());

  auto answer = dispatch("test_delivery_stop");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, shell::CommandResult(json(nullptr)));
  EXPECT_FALSE(shown());
  EXPECT_EQ(state->test_epoch.load(), 1u);
  EXPECT_TRUE(logged("test delivery stopped"));
  ASSERT_EQ(app->events().size(), 1u);
  EXPECT_EQ(app->events()[0].second,
            json({{"data", {{"test", true}}}, {"message", "Test rotation stopped."}}));

  auto untrusted = dispatch("test_delivery_stop", json::object(), "Main");
  ASSERT_TRUE(untrusted.has_value());
  EXPECT_EQ(*untrusted, std::unexpected(std::string("Untrusted window.")));
  EXPECT_EQ(state->test_epoch.load(), 1u);
}

TEST_F(TestDeliveryTest, ARotationShowsTheNextCampaignEachIntervalUntilStopped) {
  ASSERT_EQ(start(TestStyle::card, true), TestOutcome{});
  EXPECT_TRUE(shown());
  EXPECT_TRUE(state->test_delivery_running.load());
  EXPECT_TRUE(logged("test placement visible: style=notification, creative=1"));
  EXPECT_TRUE(logged("test placement remains visible until the next rotation"));

  advance(1min);  // the default display interval
  advance(1min);
  EXPECT_TRUE(logged("test placement visible: style=notification, creative=3"));
  advance(15s);  // a rotating placement does not end by itself
  EXPECT_TRUE(shown());

  auto stopped = dispatch("test_delivery_stop");
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(*stopped, shell::CommandResult(json(nullptr)));
  EXPECT_FALSE(shown());
  EXPECT_FALSE(state->test_delivery_running.load());
  advance(5min);
  EXPECT_FALSE(shown());
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Test campaign one", "Test campaign two",
                                                   "Test campaign three"}));
  EXPECT_EQ(messages().back(), "Test rotation stopped.");
}

TEST_F(TestDeliveryTest, WithoutRotationThePlacementEndsAfterFifteenSeconds) {
  ASSERT_EQ(start(TestStyle::menu, false), TestOutcome{});
  EXPECT_TRUE(shown());
  EXPECT_TRUE(logged("test placement visible: style=menu bar, creative=1"));

  advance(14s);
  EXPECT_TRUE(shown());
  advance(1s);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(state->test_delivery_running.load());
  EXPECT_TRUE(logged("test placement ended"));
  EXPECT_EQ(messages(), (std::vector<std::string>{kPlacementVisible,
                                                  "Test placement ended. It is not recorded."}));
}

// A pause stops the rotation at its next step; a real placement that begins while a step's
// show is on its way to the main thread stops it there.
TEST_F(TestDeliveryTest, APauseOrARealPlacementEndsARotationWithoutAnotherShow) {
  ASSERT_EQ(start(TestStyle::card, true), TestOutcome{});
  ASSERT_TRUE(shell::pause_delivery(state).has_value());
  settle();
  EXPECT_FALSE(state->test_delivery_running.load());
  advance(3min);
  EXPECT_EQ(headlines(), std::vector<std::string>{"Test campaign one"});

  ASSERT_EQ(start(TestStyle::card, true), TestOutcome{});
  clock.advance(1min);  // the step's show waits for the main thread
  ASSERT_EQ(app->dispatcher.pending(), 1u);
  state->test_delivery_running.store(false);  // as the engine does before a real show
  state->test_epoch.fetch_add(1);
  settle();
  advance(3min);
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Test campaign one", "Test campaign one"}));
  EXPECT_FALSE(logged("test placement could not be shown by macOS"));
}

// A step whose show fails ends the rotation; with the counter unmoved nothing else would
// release real delivery until the next pause.
TEST_F(TestDeliveryTest, ARotationStepThatFailsReleasesRealDelivery) {
  ASSERT_EQ(start(TestStyle::card, true), TestOutcome{});
  clock.advance(1min);
  ASSERT_EQ(app->dispatcher.drop_pending(), 1u);  // the step's show never replies
  settle();
  EXPECT_EQ(state->test_epoch.load(), 1u);
  EXPECT_FALSE(state->test_delivery_running.load());
  advance(3min);
  EXPECT_EQ(headlines(), std::vector<std::string>{"Test campaign one"});
}

TEST_F(TestDeliveryTest, AStartWhoseShowNeverRepliesFailsAndReleasesRealDelivery) {
  auto outcome = std::make_shared<std::optional<TestOutcome>>();
  runtime::spawn(tasks.get_executor(), start_into(state, TestStyle::card, false, outcome));
  clock.advance(runtime::Duration(0));
  EXPECT_TRUE(state->test_delivery_running.load());
  EXPECT_EQ(app->dispatcher.drop_pending(), 1u);
  settle();
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ(**outcome, std::unexpected(std::string(shell::kGenericFailure)));
  EXPECT_FALSE(state->test_delivery_running.load());
  EXPECT_FALSE(shown());
  EXPECT_TRUE(app->events().empty());
}

}  // namespace
}  // namespace orvane::delivery
