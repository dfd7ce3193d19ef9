#include "desktop/shell/app_state.h"

#include <gtest/gtest.h>

#include <chrono>

#include "desktop/shell/testing/headless_app.h"
#include "platform/runtime/manual_clock.h"
#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

using std::chrono::milliseconds;

TEST(AppStateTest, InitialLastShownCarriesTheElapsedWallTime) {
  struct Case {
    std::uint64_t last_ad_shown_at_ms;
    std::int64_t now_ms;  // since the epoch
    bool present;
    std::uint64_t carried_ms;
  };
  const Case cases[] = {
      {0, 5'000, false, 0},  // nothing shown yet
      {1'000, 5'000, true, 4'000},  {5'000, 5'000, true, 0},
      {9'000, 5'000, true, 0},    // in the future: a clock moved back
      {1'000, -10'000, true, 0},  // a wall clock before the epoch
      {UINT64_MAX, 5'000, true, 0},
  };
  for (const Case& c : cases) {
    const LastShown shown =
        initial_last_shown(c.last_ad_shown_at_ms, runtime::WallTime(milliseconds(c.now_ms)));
    EXPECT_EQ(shown.present, c.present) << c.last_ad_shown_at_ms << " at " << c.now_ms;
    EXPECT_EQ(shown.taken_at_ms, 0u);
    EXPECT_EQ(shown.carried_ms, c.carried_ms) << c.last_ad_shown_at_ms << " at " << c.now_ms;
  }
}

class AppStateSlotTest : public ::testing::Test {
 protected:
  std::shared_ptr<AppState> make_state(std::uint64_t last_ad_shown_at_ms = 0) {
    AppStateInit init =
        testing::headless_state_init(app, clock, tasks.get_executor(), folder.path());
    init.saved.last_ad_shown_at_ms = last_ad_shown_at_ms;
    return std::make_shared<AppState>(std::move(init));
  }

  asio::io_context tasks;
  runtime::ManualClock clock{tasks};
  std::shared_ptr<testing::HeadlessApp> app = std::make_shared<testing::HeadlessApp>();
  testing_support::TempDir folder;
};

TEST_F(AppStateSlotTest, StartsPausedWithTheLastDisplayCarriedOver) {
  const auto wall_ms =
      std::chrono::duration_cast<milliseconds>(clock.wall_now().time_since_epoch());
  auto state = make_state(static_cast<std::uint64_t>(wall_ms.count()) - 90'000);
  EXPECT_EQ(state->delivery_generation.read(), 0u);
  EXPECT_EQ(state->test_epoch.load(), 0u);
  const LastShown shown = *state->last_shown.lock();
  EXPECT_TRUE(shown.present);
  EXPECT_EQ(shown.carried_ms, 90'000u);
  EXPECT_EQ(state->log_path, folder.path() / "delivery.log");
  EXPECT_EQ(state->saved_path, folder.path() / "production-preferences.json");
}

// The slot is process-wide and filled once, so its whole life is one test.
TEST_F(AppStateSlotTest, WeakSlotIsFilledOnceAndNeverKeepsTheStateAlive) {
  EXPECT_EQ(state_from_slot(), nullptr);  // a signal before set-up finds nothing
  auto first = make_state();
  auto second = make_state();
  EXPECT_TRUE(fill_state_slot(first));
  EXPECT_FALSE(fill_state_slot(second));
  EXPECT_EQ(state_from_slot(), first);
  first.reset();
  EXPECT_EQ(state_from_slot(), nullptr);  // gone: the slot held it weakly
  EXPECT_FALSE(fill_state_slot(second));  // and stays empty
  EXPECT_EQ(state_from_slot(), nullptr);
}

}  // namespace
}  // namespace orvane::shell
