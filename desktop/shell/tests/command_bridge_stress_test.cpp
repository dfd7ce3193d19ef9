// Task commands on a real worker pool: every call is answered exactly once with its own
// result, the URL is always read on the main thread, and no worker waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "desktop/shell/command_bridge.h"
#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/real_clock.h"
#include "platform/runtime/workers.h"
#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

TEST(CommandBridgeStress, ConcurrentTaskCommandsAnswerOnceEachFromTheMainThreadsUrl) {
  constexpr int kCalls = 400;
  auto app = std::make_shared<testing::HeadlessApp>();
  runtime::RealClock clock;
  testing_support::TempDir folder;
  runtime::Workers workers(4);
  auto registry = std::make_shared<StateRegistry>();
  registry->manage(std::make_shared<AppState>(
      testing::headless_state_init(app, clock, workers.executor(), folder.path())));

  CommandTable table;
  ASSERT_TRUE(add_task_command(
      table, "mfa_challenge", text_argument("factorId"),
      [](std::shared_ptr<AppState>, std::string id) -> asio::awaitable<CommandResult> {
        co_return nlohmann::json(id);
      }));

  std::atomic<int> reads_off_main{0};
  std::mutex mutex;
  std::vector<int> answered(kCalls, 0);
  std::atomic<int> total{0};
  for (int i = 0; i < kCalls; ++i) {
    auto view = WebViewRef::without_page([&, i] {
      if (!app->dispatcher.is_main_thread()) ++reads_off_main;
      return std::optional<std::string>(i % 2 ? "orvane://localhost/" : "orvane://localhost:1/");
    });
    CommandCall call("mfa_challenge", {{"factorId", std::to_string(i)}}, "main", view, registry,
                     CommandReply([&, i](CommandResult result) {
                       const bool right = i % 2 ? result == nlohmann::json(std::to_string(i))
                                                : result.error() == kUntrustedWindow;
                       std::lock_guard lock(mutex);
                       answered[i] += right ? 1 : 100;
                       ++total;
                     }));
    ASSERT_TRUE(table.dispatch(call));
    if (i % 16 == 0) app->dispatcher.run_pending();
  }
  while (total.load() < kCalls) {
    if (app->dispatcher.run_pending() == 0) std::this_thread::yield();
  }
  workers.stop();
  workers.join();
  EXPECT_EQ(reads_off_main.load(), 0);
  std::lock_guard lock(mutex);
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(answered[i], 1) << i;
}

}  // namespace
}  // namespace orvane::shell
