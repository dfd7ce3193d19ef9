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

// Real time: the tasks run on worker threads. The limit only ends a hang.
template <typename Done>
bool eventually(Done done) {
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
  return done();
}

asio::awaitable<int> answer() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  co_return 42;
}

// Waits for a wake-up that never comes; `waiting` marks that it got there, `ended` how the frame
// went away.
asio::awaitable<int> wait_forever(runtime::Notifier& never, std::atomic<int>& waiting,
                                  std::atomic<bool>& ended) {
  struct Ends {
    std::atomic<bool>& ended;
    ~Ends() { ended = true; }
  } ends{ended};
  ++waiting;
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
  std::atomic<int> waiting{0};
  auto first =
      RequestTask<int>::start(workers.executor(), wait_forever(never, waiting, aborted), wake);
  {
    auto second =
        RequestTask<int>::start(workers.executor(), wait_forever(never, waiting, dropped), wake);
    ASSERT_TRUE(eventually([&] { return waiting.load() == 2; })) << "both tasks wait";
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
