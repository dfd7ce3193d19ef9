/*
 * Tests on_main, which runs a closure on the thread that owns a MainDispatcher and delivers its
 * result to the awaiting task as a Received value. HeadlessDispatcher keeps each posted closure
 * queued until the test calls run_pending or drop_pending, so the test decides when and on which
 * thread closures run. The result is the closure's value, or Closed when the closure was dropped
 * or threw; a thrown message is logged to stderr. The threaded case pumps the queue from the test
 * thread while many worker tasks post to it.
 */
#include "platform/runtime/main_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/runtime/headless_dispatcher.h"
#include "platform/runtime/tests/test_loop.h"
#include "platform/runtime/workers.h"

namespace orvane::runtime {
namespace {

using namespace std::chrono_literals;
using testing::TestLoop;

// How the test treats the queued closure: run it, drop it unrun, or run it and have it throw.
enum class Fate { kRun, kDropped, kThrows };

asio::awaitable<void> ask_main(MainDispatcher& main, Fate fate,
                               std::optional<Received<bool>>& out) {
  // The closure returns whether it runs on the dispatcher's main thread, so a kRun result of true
  // also proves the hop to that thread.
  out = co_await on_main(main, [&main, fate] {
    if (fate == Fate::kThrows) throw std::runtime_error("closure failed");
    return main.is_main_thread();
  });
}

TEST(OnMainTest, ReplyOrClosedChannel) {
  struct Case {
    Fate fate;
    Received<bool> expected;
  };
  // Only kRun yields a value. Both a dropped closure and a throwing one close the reply channel
  // instead.
  for (const auto& c : {Case{Fate::kRun, true}, Case{Fate::kDropped, std::unexpected(Closed{})},
                        Case{Fate::kThrows, std::unexpected(Closed{})}}) {
    SCOPED_TRACE(static_cast<int>(c.fate));
    TestLoop loop;
    HeadlessDispatcher main;
    std::optional<Received<bool>> got;
    loop.spawn(ask_main(main, c.fate, got));
    // The first poll lets the task post its closure and suspend, leaving exactly one closure
    // queued.
    loop.run_ready();
    ASSERT_EQ(main.pending(), 1u);
    if (c.fate == Fate::kDropped) {
      EXPECT_EQ(main.drop_pending(), 1u);
    } else {
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(main.run_pending(), 1u);
      std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(log.find("closure failed") != std::string::npos, c.fate == Fate::kThrows);
    }
    // Polls again so the task, resumed by the reply or by the closed channel, can store its
    // result.
    loop.run_ready();
    EXPECT_EQ(got, c.expected);
  }
}

TEST(OnMainTest, IsMainThreadOnlyOnTheThreadThatBuiltIt) {
  HeadlessDispatcher main;
  EXPECT_TRUE(main.is_main_thread());
  bool elsewhere = true;
  // The dispatcher was built on the test thread, so a query from a new thread must answer false.
  std::thread([&] { elsewhere = main.is_main_thread(); }).join();
  EXPECT_FALSE(elsewhere);
}

// Many tasks on the workers call into the main thread, which pumps its queue; the counter is
// a plain int touched only by closures, so TSan checks that each hand-over is ordered.
TEST(OnMainTest, ManyTasksReachTheMainThread) {
  constexpr int kTasks = 64;
  constexpr int kCalls = 20;
  Workers workers(4);
  HeadlessDispatcher main;
  int main_only_counter = 0;
  std::atomic<int> finished{0};
  std::atomic<int> wrong{0};
  for (int t = 0; t < kTasks; ++t) {
    spawn(workers.executor(),
          [](MainDispatcher& m, int& counter, std::atomic<int>& finished,
             std::atomic<int>& wrong) -> asio::awaitable<void> {
            for (int i = 0; i < kCalls; ++i) {
              // Captures by reference; the closure runs on the main thread while the calling task
              // is suspended on this await.
              auto reply = co_await on_main(m, [&] {
                ++counter;
                return m.is_main_thread();
              });
              if (reply != Received<bool>(true)) ++wrong;
            }
            ++finished;
          }(main, main_only_counter, finished, wrong));
  }
  // A 30-second deadline ends the pump loop if tasks stall, so the test fails on the counts below
  // instead of hanging.
  auto give_up = std::chrono::steady_clock::now() + 30s;
  while (finished < kTasks && std::chrono::steady_clock::now() < give_up) {
    // Yields only when nothing was queued, giving the worker threads time to post more closures.
    if (main.run_pending() == 0) std::this_thread::yield();
  }
  EXPECT_EQ(finished, kTasks);
  EXPECT_EQ(wrong, 0);
  // 64 tasks times 20 calls means 1280 closures, and each must have run exactly once.
  EXPECT_EQ(main_only_counter, kTasks * kCalls);
}

}  // namespace
}  // namespace orvane::runtime
