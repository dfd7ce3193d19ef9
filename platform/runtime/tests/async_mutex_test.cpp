/*
 * Tests AsyncMutex and AsyncGuarded. They check that waiters get the lock in the order they asked,
 * that try_lock never suspends, and that a timed-out request drops out of the queue. They also
 * check that a guard released on any thread resumes the next waiter. The single-threaded cases
 * drive a TestLoop by hand, while the threaded ones use Workers and futures with generous time
 * limits.
 */
#include "platform/runtime/async_mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/runtime/manual_clock.h"
#include "platform/runtime/tests/test_loop.h"
#include "platform/runtime/workers.h"

namespace orvane::runtime {
namespace {

using namespace std::chrono_literals;
using testing::TestLoop;

// The guard lives until the coroutine returns, so each task records its id and then releases the
// lock at once.
asio::awaitable<void> take_in_turn(AsyncMutex& mutex, std::vector<int>& order, int id) {
  auto guard = co_await mutex.lock();
  order.push_back(id);
}

TEST(AsyncMutexTest, GrantsInRequestOrderWithoutBarging) {
  TestLoop loop;
  AsyncMutex mutex;
  std::vector<int> order;
  auto held = mutex.try_lock();
  ASSERT_TRUE(held);
  for (int id = 0; id < 5; ++id) loop.spawn(take_in_turn(mutex, order, id));
  // All five tasks are suspended in lock() because the mutex is held, so none has reached its
  // push_back yet.
  loop.run_ready();
  EXPECT_TRUE(order.empty());

  held->unlock();  // handed to the first waiter: the lock is never free in between
  EXPECT_FALSE(mutex.try_lock());
  loop.spawn(take_in_turn(mutex, order, 5));  // asks later, so goes last
  loop.run_ready();
  // Each waiter releases on return and hands the lock to the next, so a single run_ready drains
  // the queue in request order.
  EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(mutex.try_lock());
}

TEST(AsyncMutexTest, TryLockNeverWaits) {
  // The arguments go to the vector's constructor, so (2, 7) makes two sevens.
  AsyncGuarded<std::vector<int>> guarded(2, 7);
  auto first = guarded.try_lock();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)->size(), 2u);
  (*first)->push_back(8);
  EXPECT_FALSE(guarded.try_lock());
  first->unlock();
  auto second = guarded.try_lock();
  ASSERT_TRUE(second);
  EXPECT_EQ(**second, std::vector<int>({7, 7, 8}));
}

TEST(AsyncMutexTest, CancelledRequestLeavesTheQueue) {
  TestLoop loop;
  ManualClock clock(loop.context);
  AsyncMutex mutex;
  std::vector<int> order;
  auto held = mutex.try_lock();
  loop.spawn([](Clock& c, AsyncMutex& m, std::vector<int>& out) -> asio::awaitable<void> {
    // The request is cancelled and the result is empty when the 1 s limit is reached first.
    auto got = co_await with_timeout(c, 1s, m.lock());
    out.push_back(got ? 1 : -1);
  }(clock, mutex, order));
  loop.spawn(take_in_turn(mutex, order, 2));
  // Reaching the deadline resumes the timed-out task, which records -1 while the mutex is still
  // held.
  clock.advance(1s);
  EXPECT_EQ(order, std::vector<int>({-1}));
  held->unlock();  // skips the cancelled request
  // A zero step lets the task that was handed the lock run, without moving time.
  clock.advance(0s);
  EXPECT_EQ(order, std::vector<int>({-1, 2}));
  EXPECT_TRUE(mutex.try_lock());
}

TEST(AsyncMutexTest, GuardReleasedOnAnotherThreadWakesTheNextTask) {
  Workers workers(2);
  AsyncMutex mutex;
  std::promise<AsyncMutex::Guard> first;
  std::promise<void> second;
  auto first_guard = first.get_future();
  auto second_got_it = second.get_future();

  spawn(workers.executor(),
        [](AsyncMutex& m, std::promise<AsyncMutex::Guard>& out) -> asio::awaitable<void> {
          out.set_value(co_await m.lock());
        }(mutex, first));
  // The first task must hold the lock before the second asks, so that the second is sure to wait.
  ASSERT_EQ(first_guard.wait_for(10s), std::future_status::ready);
  spawn(workers.executor(), [](AsyncMutex& m, std::promise<void>& got) -> asio::awaitable<void> {
    (co_await m.lock()).unlock();
    got.set_value();
  }(mutex, second));

  // The promise is still unset after 50 ms, which shows the second task is waiting.
  EXPECT_EQ(second_got_it.wait_for(50ms), std::future_status::timeout);
  // The guard is moved into a plain thread outside the workers and released there.
  std::thread([guard = first_guard.get()]() mutable { guard.unlock(); }).join();
  EXPECT_EQ(second_got_it.wait_for(10s), std::future_status::ready);
}

TEST(AsyncMutexTest, SerialisesTasksOnManyThreads) {
  constexpr int kTasks = 8;
  constexpr int kRounds = 500;
  Workers workers(4);  // first: see the lifetime rule in workers.h
  // A plain int: TSan reports any access outside the lock.
  AsyncGuarded<int> counter(0);
  std::vector<std::promise<void>> finished(kTasks);
  for (auto& done : finished) {
    spawn(workers.executor(),
          [](AsyncGuarded<int>& c, std::promise<void>& done) -> asio::awaitable<void> {
            for (int i = 0; i < kRounds; ++i) {
              // Each round reads, suspends and writes back. Without mutual exclusion, two tasks
              // could read the same value and one increment would be lost.
              auto value = co_await c.lock();
              int seen = *value;
              // Holding the lock across a suspension, maybe resuming on another thread.
              co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
              *value = seen + 1;
            }
            done.set_value();
          }(counter, done));
  }
  for (auto& done : finished) ASSERT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
  // 8 tasks × 500 rounds = 4,000; any lower count means updates were lost.
  EXPECT_EQ(**counter.try_lock(), kTasks * kRounds);
}

}  // namespace
}  // namespace orvane::runtime
