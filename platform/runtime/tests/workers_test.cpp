/*
 * Tests Workers and BlockingPool. A task that throws on a worker is reported on stderr without
 * stopping the others. A BlockingPool job runs on a thread other than the caller's and gives its
 * result, or Closed when it throws.
 */
#include "platform/runtime/workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/runtime/blocking_pool.h"
#include "platform/runtime/spawn.h"

namespace orvane::runtime {
namespace {

using namespace std::chrono_literals;

TEST(WorkersTest, FailedTaskIsReportedAndOthersCarryOn) {
  std::promise<void> later;
  auto ran = later.get_future();
  Workers workers(1);  // one thread: the failing task has ended before the second one runs
  ::testing::internal::CaptureStderr();
  spawn(workers.executor(), []() -> asio::awaitable<void> {
    throw std::runtime_error("boom\nline two");
    co_return;
  }());
  spawn(workers.executor(), [](std::promise<void>& p) -> asio::awaitable<void> {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    p.set_value();
  }(later));
  ASSERT_EQ(ran.wait_for(10s), std::future_status::ready);
  // Stopping and joining before reading stderr ensures no worker is still writing the report.
  workers.stop();
  workers.join();
  // The newline in the message is written as \x0a, so the report stays on one line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "orvane: task failed: boom\\x0aline two\n");
}

TEST(BlockingPoolTest, ResultOrClosedForAJobThatThrows) {
  std::promise<std::pair<Received<std::thread::id>, Received<int>>> result;
  auto got = result.get_future();
  Workers workers(2);
  BlockingPool pool(2);
  ::testing::internal::CaptureStderr();
  spawn(workers.executor(), [](BlockingPool& p, auto& out) -> asio::awaitable<void> {
    // Returns the id of the thread that ran the job, which must differ from the test thread.
    auto where = co_await p.run([] { return std::this_thread::get_id(); });
    auto failed = co_await p.run([]() -> int { throw std::runtime_error("job failed"); });
    out.set_value({where, failed});
  }(pool, result));
  ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
  auto [where, failed] = got.get();
  EXPECT_TRUE(where);
  EXPECT_NE(*where, std::this_thread::get_id());
  // A throwing job yields Closed, and its message is logged to stderr.
  EXPECT_EQ(failed, Received<int>(std::unexpected(Closed{})));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("job failed"), std::string::npos);
}

}  // namespace
}  // namespace orvane::runtime
