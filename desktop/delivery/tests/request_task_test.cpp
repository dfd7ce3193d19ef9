// The engine's request handle on real worker threads: a result is read from another thread,
// and an abandoned task really stops.
#include "desktop/delivery/request_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/runtime/notifier.h"
#include "platform/runtime/workers.h"

namespace orvane::delivery {
namespace {

using namespace std::chrono_literals;

template <typename Done>
bool eventually(Done done) {
  for (int i = 0; i < 10'000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

asio::awaitable<int> answer() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  co_return 42;
}

// Waits for a wake-up that never comes; `ended` marks how the frame went away.
asio::awaitable<int> wait_forever(runtime::Notifier& never, std::atomic<bool>& ended) {
  struct Ends {
    std::atomic<bool>& ended;
    ~Ends() { ended = true; }
  } ends{ended};
  co_await never.wait();
  co_return 0;
}

TEST(RequestTaskTest, AFinishedTaskGivesItsResultOnce) {
  runtime::Workers workers(4);
  auto task =
      RequestTask<int>::start(workers.executor(), answer(), std::make_shared<runtime::Notifier>());
  ASSERT_TRUE(eventually([&] { return task.finished(); }));
  EXPECT_EQ(task.take(), 42);
  EXPECT_FALSE(task.exists());
}

TEST(RequestTaskTest, AbortingOrDroppingStopsTheTaskWithoutAResultOrAReport) {
  runtime::Workers workers(4);
  runtime::Notifier never;
  std::atomic<bool> aborted{false};
  std::atomic<bool> dropped{false};
  ::testing::internal::CaptureStderr();
  auto wake = std::make_shared<runtime::Notifier>();
  auto first = RequestTask<int>::start(workers.executor(), wait_forever(never, aborted), wake);
  {
    auto second = RequestTask<int>::start(workers.executor(), wait_forever(never, dropped), wake);
    std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(second.running());
  }
  first.abort();
  EXPECT_FALSE(first.exists());
  EXPECT_TRUE(eventually([&] { return aborted.load() && dropped.load(); }));
  workers.stop();
  workers.join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace orvane::delivery
