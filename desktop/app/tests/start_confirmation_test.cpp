#include "desktop/app/start_confirmation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orvane::desktop {
namespace {

// A start is confirmed once both the page and the engine have come, in either order, and only
// once however often each comes.
TEST(StartConfirmation, ComesOnceThePageAndTheEngineHaveBothRun) {
  struct Case {
    const char* name;
    std::string arrivals;  // p: the page started, e: the engine passed
    int confirmed;
  };
  const Case cases[] = {
      {"nothing", "", 0},
      {"the page only", "ppp", 0},
      {"the engine only", "ee", 0},
      {"the page, then the engine", "pe", 1},
      {"the engine, then the page", "ep", 1},
      {"each again afterwards", "peepp", 1},
  };
  for (const Case& c : cases) {
    int confirmed = 0;
    StartConfirmation start([&] { ++confirmed; });
    for (char arrival : c.arrivals) arrival == 'p' ? start.page_started() : start.engine_passed();
    EXPECT_EQ(confirmed, c.confirmed) << c.name;
  }
}

TEST(StartConfirmation, ComesOnceWhenBothArriveTogetherOnTwoThreads) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> confirmed{0};
    StartConfirmation start([&] { ++confirmed; });
    std::thread page([&] { start.page_started(); });
    std::thread engine([&] { start.engine_passed(); });
    page.join();
    engine.join();
    ASSERT_EQ(confirmed, 1) << "round " << round;
  }
}

}  // namespace
}  // namespace orvane::desktop
