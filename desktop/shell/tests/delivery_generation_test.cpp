/*
 * Checks the arithmetic of the delivery generation, where an odd value means enabled. It checks
 * each step's result from fixed values, including wraps past the largest 64-bit value. It also
 * checks that a conditional enable fails against a stale value. Finally, four threads stepping at
 * once must leave the value of the last successful change.
 */
#include "desktop/shell/delivery_generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

namespace orvane::shell {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(DeliveryGeneration, StepsFromKnownValuesIncludingNextTo2To64) {
  enum Op { pause, interrupt, enable };
  struct Case {
    Op op;
    std::uint64_t from;
    std::uint64_t to;
  };
  // A pause goes to the next even value above; an enable goes from an even e to e + 3 and from an
  // odd o to o + 2; an interrupt moves only an odd value, by 2. All of it wraps modulo 2^64, so
  // kMax + 2 reads 1.
  const Case cases[] = {
      {pause, 0, 2},         {pause, 3, 4},
      {pause, kMax, 0},      {pause, kMax - 1, 0},
      {interrupt, 2, 2},     {interrupt, 3, 5},
      {interrupt, kMax, 1},  {interrupt, kMax - 1, kMax - 1},
      {enable, 0, 3},        {enable, 2, 5},
      {enable, 3, 5},        {enable, kMax, 1},
      {enable, kMax - 1, 1},
  };
  for (const auto& c : cases) {
    DeliveryGeneration g(c.from);
    switch (c.op) {
      case pause:
        g.pause_step();
        break;
      case interrupt:
        g.interrupt();
        break;
      case enable:
        // The captured value is the current one, so each enable here succeeds.
        EXPECT_TRUE(g.conditional_enable(c.from));
        break;
    }
    EXPECT_EQ(g.read(), c.to) << "op " << c.op << " from " << c.from;
  }
}

TEST(DeliveryGeneration, ConditionalEnableFailsAfterAPause) {
  DeliveryGeneration g;
  const std::uint64_t captured = g.read();
  g.pause_step();
  // The stale captured value makes the enable fail and leaves the paused value unchanged.
  EXPECT_FALSE(g.conditional_enable(captured));
  EXPECT_EQ(g.read(), 2u);
}

TEST(DeliveryGeneration, ConcurrentChangesLeaveTheLastSuccessfulParity) {
  DeliveryGeneration g;
  constexpr int kThreads = 4;
  std::vector<std::vector<std::uint64_t>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&g, &mine = results[t], t] {
      for (int i = 0; i < 20'000; ++i) {
        // Each thread starts at a different offset, so the three kinds of step interleave across
        // threads.
        switch ((i + t) % 3) {
          case 0:
            mine.push_back(g.pause_step());
            break;
          case 1: {
            const std::uint64_t seen = g.read();
            // A success sets enabled_value(seen), so it is recorded without a second read that
            // could see another thread's change.
            if (g.conditional_enable(seen)) mine.push_back(DeliveryGeneration::enabled_value(seen));
            break;
          }
          default: {
            const std::uint64_t before = g.read();
            const std::uint64_t after = g.interrupt();
            // An interrupt of an even value changes nothing and is not counted as a change.
            if (after != before) mine.push_back(after);
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Every successful change raises the value, so the largest result is the last change.
  std::uint64_t last = 0;
  for (const auto& mine : results) {
    if (!mine.empty()) last = std::max(last, *std::ranges::max_element(mine));
  }
  EXPECT_EQ(g.read(), last);
}

}  // namespace
}  // namespace orvane::shell
