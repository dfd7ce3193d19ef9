/*
 * Tests the clocks and the timing tools built on them. On a TestLoop, the ManualClock cases check
 * that sleeps fire in deadline order only once time is advanced, that time never goes back, how
 * the wall clock and local hour follow offset and wall-time changes, and that a destroyed clock
 * unwinds its sleepers. Interval and with_timeout run against the same manual clock. RealClock
 * runs on Workers, and also in a forked child that has its own mount namespace, against a change
 * of the system zone file.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/interval.h"
#include "platform/runtime/manual_clock.h"
#include "platform/runtime/notifier.h"
#include "platform/runtime/real_clock.h"
#include "platform/runtime/tests/test_loop.h"
#include "platform/runtime/workers.h"

namespace orvane::runtime {
namespace {

using namespace std::chrono_literals;
using testing::TestLoop;

using Fired = std::vector<std::pair<std::string, Duration>>;

// Records the name together with the uptime at which the sleep ended.
asio::awaitable<void> sleep_and_note(Clock& clock, Duration delay, std::string name, Fired& fired) {
  co_await clock.sleep_for(delay);
  fired.emplace_back(name, clock.now().time_since_epoch());
}

TEST(ManualClockTest, FiresInDeadlineOrderOnlyWhenDue) {
  TestLoop loop;
  ManualClock clock(loop.context);
  Fired fired;
  loop.spawn(sleep_and_note(clock, 30ms, "c", fired));
  loop.spawn(sleep_and_note(clock, 10ms, "a", fired));
  loop.spawn(sleep_and_note(clock, 20ms, "b1", fired));
  loop.spawn(sleep_and_note(clock, 20ms, "b2", fired));
  loop.spawn([](Clock& c, Fired& out) -> asio::awaitable<void> {
    co_await c.sleep_for(5ms);
    co_await sleep_and_note(c, 10ms, "chained", out);  // set while advancing, due at 15 ms
  }(clock, fired));

  // At 9 ms nothing is due yet; the earliest sleep ends at 10 ms.
  clock.advance(9ms);
  EXPECT_TRUE(fired.empty());
  // Advancing to 25 ms fires a at 10 ms, then the chained sleep (set at 5 ms, due at 15 ms), then
  // both 20 ms sleeps in the order they were set. c, due at 30 ms, stays pending.
  clock.advance(16ms);
  EXPECT_EQ(fired, Fired({{"a", 10ms}, {"chained", 15ms}, {"b1", 20ms}, {"b2", 20ms}}));
  EXPECT_EQ(clock.now().time_since_epoch(), 25ms);
  EXPECT_EQ(clock.pending_sleeps(), 1u);
  EXPECT_TRUE(clock.sleeps_until(Instant(30ms)));
  EXPECT_FALSE(clock.sleeps_until(Instant(20ms))) << "a sleep that fired waits no more";
  // The last 5 ms reaches 30 ms and wakes c.
  clock.advance(5ms);
  EXPECT_EQ(fired.back(), (std::pair<std::string, Duration>("c", 30ms)));
}

TEST(ManualClockTest, RefusesToGoBack) {
  TestLoop loop;
  ManualClock clock(loop.context);
  clock.advance(1s);
  // The negative step throws and leaves now() unchanged.
  EXPECT_THROW(clock.advance(-1ms), std::invalid_argument);
  EXPECT_EQ(clock.now().time_since_epoch(), 1s);
}

TEST(ManualClockTest, WallClockAndLocalHour) {
  TestLoop loop;
  ManualClock clock(loop.context);
  auto start = clock.wall_now();
  // The manual wall clock starts at hour 0 with no offset.
  EXPECT_EQ(clock.local_hour(), 0);
  clock.advance(90min);
  EXPECT_EQ(clock.wall_now() - start, 90min);
  EXPECT_EQ(clock.local_hour(), 1);
  clock.set_utc_offset(-2h);
  // 01:30 with a -2 h offset is 23:30 of the day before.
  EXPECT_EQ(clock.local_hour(), 23);
  clock.set_wall_time(start + 24h + 22h);  // a suspend: the wall clock jumps, uptime does not
  EXPECT_EQ(clock.now().time_since_epoch(), 90min);
  // start plus 46 h is 22:00 UTC, and with the -2 h offset that is hour 20.
  EXPECT_EQ(clock.local_hour(), 20);
}

TEST(ManualClockTest, DestroyedClockNeverFiresItsSleeps) {
  TestLoop loop;
  Fired fired;
  {
    ManualClock clock(loop.context);
    loop.spawn(sleep_and_note(clock, 1s, "never", fired));
    // A zero step lets the spawned task reach its sleep, so exactly one sleep is registered.
    clock.advance(0s);
    EXPECT_EQ(clock.pending_sleeps(), 1u);
  }
  loop.run_ready();  // the sleeping task is unwound, not resumed
  EXPECT_TRUE(fired.empty());
}

TEST(IntervalTest, SkipsMissedTicksAndRestarts) {
  TestLoop loop;
  ManualClock clock(loop.context);
  std::vector<Duration> ticks;
  Interval interval(clock, 500ms);
  loop.spawn([](Clock& c, Interval& every, std::vector<Duration>& out) -> asio::awaitable<void> {
    for (int i = 0; i < 4; ++i) {
      co_await every.tick();
      out.push_back(c.now().time_since_epoch());
      if (i == 0) co_await c.sleep_for(1300ms);  // a long pass: 1000 and 1500 are missed
    }
    // reset starts the schedule again from now (2,500 ms), so the next tick comes 500 ms later, at
    // 3,000 ms.
    every.reset();
    co_await every.tick();
    out.push_back(c.now().time_since_epoch());
  }(clock, interval, ticks));
  clock.advance(10s);
  // After the long pass the overdue tick fires at once, at 1,800 ms. The schedule then keeps its
  // 500 ms grid (2,000 and 2,500) instead of restarting from 1,800.
  EXPECT_EQ(ticks, std::vector<Duration>({500ms, 1800ms, 2000ms, 2500ms, 3000ms}));
}

TEST(IntervalTest, NotificationRaceLeavesTheScheduleAlone) {
  using namespace asio::experimental::awaitable_operators;
  TestLoop loop;
  ManualClock clock(loop.context);
  Notifier notifier;
  Interval interval(clock, 500ms);
  std::vector<std::pair<std::size_t, Duration>> woke;
  loop.spawn([](Clock& c, Interval& every, Notifier& n,
                std::vector<std::pair<std::size_t, Duration>>& out) -> asio::awaitable<void> {
    for (int i = 0; i < 3; ++i) {
      // index() is 0 when the notifier won and 1 when the tick did; the losing wait is cancelled.
      auto which = co_await (n.wait() || every.tick());
      out.emplace_back(which.index(), c.now().time_since_epoch());
    }
  }(clock, interval, notifier, woke));
  // The notifier wins the first race at 200 ms, before the tick due at 500 ms.
  clock.advance(200ms);
  notifier.signal();
  clock.advance(0ms);
  EXPECT_EQ(clock.pending_sleeps(), 1u);  // the next race's tick; the losing one is gone
  clock.advance(800ms);
  // The cancelled tick left the schedule alone, so the ticks come at 500 and 1,000 ms and not 700
  // ms.
  EXPECT_EQ(woke,
            (std::vector<std::pair<std::size_t, Duration>>{{0, 200ms}, {1, 500ms}, {1, 1000ms}}));
}

TEST(WithTimeoutTest, FirstToFinishDecides) {
  struct Case {
    Duration work;
    Duration limit;
    std::optional<int> expected;
  };
  // Work that is shorter than, longer than and equal to the limit; the tie at 2 s is expected to
  // give the work's 7.
  for (const auto& c : {Case{1s, 2s, 7}, Case{3s, 2s, std::nullopt}, Case{2s, 2s, 7}}) {
    SCOPED_TRACE(c.work.count());
    TestLoop loop;
    ManualClock clock(loop.context);
    std::optional<std::optional<int>> got;
    loop.spawn([](Clock& clk, Case c,
                  std::optional<std::optional<int>>& out) -> asio::awaitable<void> {
      out = co_await with_timeout(clk, c.limit, [](Clock& k, Duration d) -> asio::awaitable<int> {
        co_await k.sleep_for(d);
        co_return 7;
      }(clk, c.work));
    }(clock, c, got));
    clock.advance(10s);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.expected);
    // No sleep is left behind, whichever side lost.
    EXPECT_EQ(clock.pending_sleeps(), 0u);
  }
}

TEST(RealClockTest, SleepsAndTimesOutOnTheWorkers) {
  RealClock clock;
  std::promise<std::pair<bool, bool>> result;
  auto got = result.get_future();
  Workers workers(2);
  auto before = clock.now();
  spawn(workers.executor(),
        [](Clock& c, std::promise<std::pair<bool, bool>>& out) -> asio::awaitable<void> {
          // A 5 ms sleep under a 10 s limit finishes; a 10 s sleep under a 5 ms limit times out.
          bool short_sleep_in_time = co_await with_timeout(c, 10s, c.sleep_for(5ms));
          bool long_sleep_in_time = co_await with_timeout(c, 5ms, c.sleep_for(10s));
          out.set_value({short_sleep_in_time, long_sleep_in_time});
        }(clock, result));
  ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(got.get(), std::pair(true, false));
  // Both 5 ms waits must have passed in real uptime.
  EXPECT_GE(clock.now() - before, 10ms);
  EXPECT_GE(clock.local_hour(), 0);
  EXPECT_LE(clock.local_hour(), 23);
}

// The computer's zone changes while the program runs, TZ unset: in a mount namespace of a
// child, one zone file and then another is bound over /etc/localtime, and each reading of the
// local hour follows.
TEST(RealClock, TheLocalHourFollowsAChangeOfTheComputersZone) {
  const char* east = "/usr/share/zoneinfo/Etc/GMT-5";  // UTC+5
  const char* west = "/usr/share/zoneinfo/Etc/GMT+7";  // UTC-7
  if (!std::filesystem::exists(east) || !std::filesystem::exists(west) ||
      !std::filesystem::exists("/etc/localtime")) {
    GTEST_SKIP() << "no zone files to bind";
  }
  // The child's exit code for an environment that cannot do this; the parent turns it into a skip.
  constexpr int cannot_unshare = 77;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A new mount namespace keeps the bind mounts in the child, and making / recursively private
    // stops them from propagating outside it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      _exit(cannot_unshare);
    }
    // With TZ unset, the zone comes from /etc/localtime, which is the file the bind mounts
    // replace.
    unsetenv("TZ");
    auto hour_in = [](const char* zone, int offset) {
      if (mount(zone, "/etc/localtime", nullptr, MS_BIND, nullptr) != 0) _exit(cannot_unshare);
      std::time_t now = std::time(nullptr);
      std::tm utc{};
      gmtime_r(&now, &utc);
      const int hour = RealClock().local_hour();
      // The hour may turn between the two readings.
      const int expected = (utc.tm_hour + offset + 24) % 24;
      return hour == expected || hour == (expected + 1) % 24;
    };
    // Each zone fails with its own exit code, so the parent can tell which reading was wrong.
    if (!hour_in(east, 5)) _exit(1);
    if (!hour_in(west, -7)) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == cannot_unshare) GTEST_SKIP() << "no mount namespace here";
  EXPECT_NE(WEXITSTATUS(status), 1) << "the first zone's hour";
  EXPECT_NE(WEXITSTATUS(status), 2) << "the second zone was never read";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace orvane::runtime
