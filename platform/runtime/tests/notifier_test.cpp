/*
 * Tests Notifier, a wake-up signal for coroutines. signal() wakes the longest-waiting wait(), or,
 * when nobody waits, stores at most one wake-up for the next wait. The single-threaded cases drive
 * a TestLoop, and a ManualClock where time matters, and check results after each run_ready or
 * advance. So the order of signal, spawn and poll is part of what they test. Other cases check
 * that cancelled or withdrawn waits take no wake-up, that wait_or passes the rival's result or
 * failure through, and that no wake-up is lost when signals come from another thread.
 */
#include "platform/runtime/notifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/runtime/manual_clock.h"
#include "platform/runtime/short_lock.h"
#include "platform/runtime/tests/test_loop.h"
#include "platform/runtime/workers.h"

namespace orvane::runtime {
namespace {

using namespace std::chrono_literals;
using testing::TestLoop;

// Loops forever, counting one wake-up per completed wait. The task never ends, so the test reads
// woken between polls while the task stays suspended.
asio::awaitable<void> count_wake_ups(Notifier& notifier, int& woken) {
  for (;;) {
    co_await notifier.wait();
    ++woken;
  }
}

TEST(NotifierTest, SignalsWhileNobodyWaitsStoreOneWakeUp) {
  TestLoop loop;
  Notifier notifier;
  int woken = 0;
  // Both signals come before any wait, yet the count after the first poll is 1. The second stored
  // signal is absorbed, not queued.
  notifier.signal();
  notifier.signal();
  loop.spawn(count_wake_ups(notifier, woken));
  loop.run_ready();
  EXPECT_EQ(woken, 1);

  notifier.signal();  // now someone waits: wakes it, stores nothing
  loop.run_ready();
  EXPECT_EQ(woken, 2);
  // A further poll with no new signal must leave the count at 2, showing that a signal which woke
  // a waiter stored nothing.
  loop.run_ready();
  EXPECT_EQ(woken, 2);
}

TEST(NotifierTest, OneSignalWakesOneWaiterInWaitingOrder) {
  TestLoop loop;
  Notifier notifier;
  std::vector<int> woken;
  // The tasks are spawned in order 1, 2, 3, and the first run_ready lets each reach wait() in that
  // order, which fixes the queue order checked below.
  for (int id : {1, 2, 3}) {
    loop.spawn([](Notifier& n, std::vector<int>& out, int id) -> asio::awaitable<void> {
      co_await n.wait();
      out.push_back(id);
    }(notifier, woken, id));
  }
  loop.run_ready();
  // One signal wakes only the head of the queue, so only id 1 is recorded.
  notifier.signal();
  loop.run_ready();
  EXPECT_EQ(woken, std::vector<int>({1}));
  // Two more signals wake the remaining two waiters, still in waiting order.
  notifier.signal();
  notifier.signal();
  loop.run_ready();
  EXPECT_EQ(woken, std::vector<int>({1, 2, 3}));
}

TEST(NotifierTest, CancelledWaitTakesNoWakeUp) {
  TestLoop loop;
  ManualClock clock(loop.context);
  Notifier notifier;
  std::vector<bool> results;
  loop.spawn([](Clock& c, Notifier& n, std::vector<bool>& out) -> asio::awaitable<void> {
    // with_timeout gives false when the time-out wins and true when the wait completes in time, as
    // the expected vectors show.
    out.push_back(co_await with_timeout(c, 1s, n.wait()));
    out.push_back(co_await with_timeout(c, 1s, n.wait()));
  }(clock, notifier, results));
  clock.advance(1s);  // the first wait times out and leaves the queue
  ASSERT_EQ(results, std::vector<bool>({false}));
  notifier.signal();  // reaches the second wait, not the cancelled one
  // Advancing by zero runs the handlers the signal made ready without moving time.
  clock.advance(0s);
  EXPECT_EQ(results, std::vector<bool>({false, true}));
}

TEST(NotifierTest, WaitOrEndsWithWhicheverComesFirstAndWithdrawsTheOther) {
  TestLoop loop;
  ManualClock clock(loop.context);
  Notifier notifier;
  std::vector<bool> woken;
  loop.spawn([](Clock& c, Notifier& n, std::vector<bool>& out) -> asio::awaitable<void> {
    // wait_or races the wait against the sleep: true when the wait wins, false when the other
    // operation does.
    out.push_back(co_await n.wait_or(c.sleep_for(1s)));
    out.push_back(co_await n.wait_or(c.sleep_for(1s)));
  }(clock, notifier, woken));
  clock.advance(1s);  // the sleep wins; the withdrawn wait takes nothing
  ASSERT_EQ(woken, std::vector<bool>({false}));
  notifier.signal();
  clock.advance(0s);
  EXPECT_EQ(woken, std::vector<bool>({false, true}));
  EXPECT_EQ(clock.pending_sleeps(), 0u);  // the losing sleep is gone too

  // The wake-up the second wait took is not left behind for a later one.
  bool stored = false;
  // This fresh wait must stay suspended; if the earlier signal had been stored as well as
  // delivered, the task would run at once.
  loop.spawn([](Notifier& n, bool& out) -> asio::awaitable<void> {
    co_await n.wait();
    out = true;
  }(notifier, stored));
  loop.run_ready();
  EXPECT_FALSE(stored);
  // The final signal and poll let this task finish; nothing is checked after them.
  notifier.signal();
  loop.run_ready();
}

TEST(NotifierTest, WaitOrPassesTheOthersFailureThrough) {
  TestLoop loop;
  Notifier notifier;
  bool failed = false;
  // The rival operation throws before its first suspension; wait_or must rethrow that exception
  // rather than report a result.
  loop.spawn([](Notifier& n, bool& out) -> asio::awaitable<void> {
    try {
      co_await n.wait_or([]() -> asio::awaitable<void> {
        throw std::runtime_error("broken");
        co_return;
      }());
    } catch (const std::runtime_error&) {
      out = true;
    }
  }(notifier, failed));
  loop.run_ready();
  EXPECT_TRUE(failed);
}

// A producer thread hands items over with signal(); a task drains them after every wake-up.
// A lost wake-up would leave items behind and the task waiting forever.
TEST(NotifierTest, NoWakeUpIsLostAcrossThreads) {
  // The consumer runs on a pool of four threads while a separate std::thread produces, so signal()
  // and wait() run on different threads.
  constexpr int kItems = 5000;
  Workers workers(4);
  Notifier notifier;
  ShortLock<std::vector<int>> queue;
  std::promise<int> drained;
  auto result = drained.get_future();
  spawn(workers.executor(),
        [](Notifier& n, ShortLock<std::vector<int>>& q,
           std::promise<int>& done) -> asio::awaitable<void> {
          int total = 0;
          // Signals made while the consumer is busy collapse into one stored wake-up, so one
          // wake-up may cover several pushes. That is why each pass drains the whole vector and
          // counts items, not wake-ups.
          while (total < kItems) {
            co_await n.wait();
            // std::exchange swaps in an empty vector under the lock and returns the old contents,
            // so later pushes land in the new vector and are taken by the next drain.
            total += static_cast<int>(
                q.with([](std::vector<int>& items) { return std::exchange(items, {}).size(); }));
          }
          done.set_value(total);
        }(notifier, queue, drained));

  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i) {
      // The push completes under the lock before signal() is called, so the wake-up it causes
      // finds the item in the queue.
      queue.lock()->push_back(i);
      notifier.signal();
    }
  });
  producer.join();
  // The ten-second bound turns a lost wake-up into a failure instead of a hung test.
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(result.get(), kItems);
}

}  // namespace
}  // namespace orvane::runtime
