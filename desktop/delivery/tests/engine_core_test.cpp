/*
 * Unit tests for the delivery engine's decision pieces: quiet-hour windows, the server-check
 * back-off, the flags and waiting reason EngineCore works out for each pass, menu responses, and
 * the splitting of status bits. Each test starts from helpers that build a fully ready, enabled
 * state and then changes one thing, so a failed expectation points at the condition that changed.
 * EngineCore tests call decide before reason_to_wait or server_check. The flags decide returns
 * feed reason_to_wait, and decide's transitions are what reset the server check and clear the
 * stored reason.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "desktop/delivery/engine_core.h"
#include "desktop/delivery/quiet_hours.h"
#include "desktop/native/codes.h"

namespace orvane::delivery {
namespace {

namespace bit = native::NativeStatus;

// The four bits the tests treat as a fully usable desktop; cases clear a single bit with &~ to see
// that bit's own effect.
constexpr std::uint32_t kReady =
    bit::awake | bit::unlocked | bit::recently_active | bit::menu_bar_available;
// The same value is given to EngineCore's constructor and to ready_conditions().generation, so a
// pass sees the generation the core was built with; the new-generation case moves it to kRunning +
// 2.
constexpr std::uint64_t kRunning = 3;  // an enabled generation

// Only enabled changes, so every other field keeps default_preferences' value.
core::Preferences enabled_preferences() {
  core::Preferences preferences = core::default_preferences();
  preferences.enabled = true;
  return preferences;
}

// Fields not named keep their defaults; the "nothing holds" case expecting no reason shows those
// defaults block nothing.
PassConditions ready_conditions() {
  return {.now_ms = 10'000, .local_hour = 12, .status = kReady, .generation = kRunning};
}

// Built on default, not enabled, preferences, so a caller that needs a running engine must set
// enabled itself, as the quiet-hours case does.
core::Preferences quiet_from(int start, int end) {
  core::Preferences preferences = core::default_preferences();
  preferences.quiet = true;
  preferences.quiet_start = static_cast<std::uint8_t>(start);
  preferences.quiet_end = static_cast<std::uint8_t>(end);
  return preferences;
}

// The window includes its start hour and excludes its end hour: 22 to 8 is quiet at 22, 23, 0 and
// 3 but not at 8 or 21; 9 to 17 is quiet at 9 and 16 but not at 17 or 8.
TEST(QuietHoursTest, RangesWrapPastMidnightAndEqualHoursMeanNone) {
  struct Case {
    int start, end, hour;
    bool quiet;
  };
  const std::vector<Case> cases = {
      {22, 8, 23, true},  {22, 8, 3, true},   {22, 8, 22, true}, {22, 8, 0, true},
      {22, 8, 8, false},  {22, 8, 21, false}, {9, 17, 9, true},  {9, 17, 16, true},
      {9, 17, 17, false}, {9, 17, 8, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quiet_hours_in_force(quiet_from(c.start, c.end), c.hour), c.quiet)
        << c.start << " to " << c.end << " at " << c.hour;
  }
  // Equal start and end mean no quiet hours at any hour, not a whole day of them.
  for (int hour = 0; hour < 24; ++hour) {
    EXPECT_FALSE(quiet_hours_in_force(quiet_from(8, 8), hour)) << hour;
  }
  // With quiet switched off, even an hour inside the window does not count.
  core::Preferences off = quiet_from(22, 8);
  off.quiet = false;
  EXPECT_FALSE(quiet_hours_in_force(off, 23));
}

// The wait is 2000 ms doubled per count and capped at 60000: count 4 gives 32000, count 5 would
// give 64000 and is capped, and the largest count must not overflow.
TEST(ServerCheckTest, BackOffDoublesFromTwoSecondsUpToAMinute) {
  const std::vector<std::pair<std::uint32_t, std::uint64_t>> waits = {
      {0, 2'000},  {1, 4'000},  {2, 8'000},  {3, 16'000},
      {4, 32'000}, {5, 60'000}, {9, 60'000}, {std::numeric_limits<std::uint32_t>::max(), 60'000}};
  for (auto [count, wait] : waits) EXPECT_EQ(back_off_wait_ms(count), wait) << count;

  // Each back_off(1000) puts next_ms at 1000 plus the wait for the current count, then counts one
  // more, so seven calls walk the doubling sequence and leave count at 7.
  ServerCheck check;
  std::vector<std::uint64_t> seen;
  for (int i = 0; i < 7; ++i) {
    check.back_off(1'000);
    seen.push_back(check.next_ms() - 1'000);
  }
  EXPECT_EQ(seen,
            (std::vector<std::uint64_t>{2'000, 4'000, 8'000, 16'000, 32'000, 60'000, 60'000}));
  EXPECT_EQ(check.count(), 7u);
  // The last back-off put next_ms at 1000 + 60000 = 61000; due turns true at exactly that
  // millisecond.
  EXPECT_FALSE(check.due(60'999));
  EXPECT_TRUE(check.due(61'000));

  check.back_off(std::numeric_limits<std::uint64_t>::max() - 5);  // saturates, never wraps
  EXPECT_EQ(check.next_ms(), std::numeric_limits<std::uint64_t>::max());
  // Reset zeroes both next_ms and count, so the next back-off starts again from the 2 s wait.
  check.reset();
  EXPECT_EQ(check.next_ms(), 0u);
  EXPECT_EQ(check.count(), 0u);
}

// A whole pass with nothing under way: its flags, then its waiting reason.
std::optional<std::string_view> waiting_reason(EngineCore& core,
                                               const core::Preferences& preferences,
                                               const PassConditions& conditions) {
  // decide runs first because reason_to_wait reads the flags it returns and the core state it
  // updates.
  const PassFlags flags = core.decide(preferences, conditions);
  return core.reason_to_wait(preferences, conditions, flags);
}

// Cases that set two conditions pin the order of the rules: paused beats test delivery, test
// delivery beats policy review, and quiet hours beats asleep, because status 0 is set alongside
// it.
TEST(EngineCoreTest, WaitingReasonsInTheirOrder) {
  struct Case {
    std::string name;
    void (*change)(core::Preferences&, PassConditions&);
    std::optional<std::string> reason;
  };
  const std::vector<Case> cases = {
      {"nothing holds", [](core::Preferences&, PassConditions&) {}, std::nullopt},
      {"paused",
       [](core::Preferences& p, PassConditions& c) {
         p.enabled = false;
         c.test_delivery = true;  // a later rule that also holds
       },
       "ads are paused"},
      {"test delivery",
       [](core::Preferences&, PassConditions& c) {
         c.test_delivery = true;
         c.policy_review = true;
       },
       "test delivery is running"},
      {"policy review", [](core::Preferences&, PassConditions& c) { c.policy_review = true; },
       "waiting for policy review"},
      {"macOS gate", [](core::Preferences&, PassConditions& c) { c.macos_supported = false; },
       "macOS outside the reviewed security baseline; update macOS to resume ads"},
      {"quiet hours",
       [](core::Preferences& p, PassConditions& c) {
         p = quiet_from(22, 8);
         p.enabled = true;
         c.local_hour = 23;
         c.status = 0;
       },
       "quiet hours"},
      {"asleep", [](core::Preferences&, PassConditions& c) { c.status = 0; },
       "computer is asleep; ads will resume after waking"},
      {"locked", [](core::Preferences&, PassConditions& c) { c.status &= ~bit::unlocked; },
       "screen is locked; ads will resume after unlocking"},
      {"idle", [](core::Preferences&, PassConditions& c) { c.status &= ~bit::recently_active; },
       "waiting for recent keyboard or mouse activity"},
      {"menu slot missing",
       [](core::Preferences&, PassConditions& c) { c.status &= ~bit::menu_bar_available; },
       "menu bar is hidden or crowded; waiting until it is available"},
      {"card ignores the menu slot",
       [](core::Preferences& p, PassConditions& c) {
         // In card mode the missing menu-bar slot blocks nothing, so no reason is given.
         p.mode = "card";
         c.status &= ~bit::menu_bar_available;
       },
       std::nullopt},
      {"interval",
       [](core::Preferences&, PassConditions& c) { c.display_interval_elapsed = false; },
       "waiting for the selected display interval"},
  };
  for (const Case& c : cases) {
    core::Preferences preferences = enabled_preferences();
    PassConditions conditions = ready_conditions();
    c.change(preferences, conditions);
    // A fresh core for each case keeps the stored reason and server-check state from carrying
    // over.
    EngineCore core(kRunning);
    EXPECT_EQ(waiting_reason(core, preferences, conditions), c.reason) << c.name;
  }
}

// back_off(10'000) puts the next check at 12'000: at 11'999 the core waits on the server check,
// and at 12'000 nothing holds.
TEST(EngineCoreTest, WaitsForTheNextServerCheckAndNamesNothingWhenPausedWithoutReason) {
  EngineCore core(kRunning);
  const core::Preferences preferences = enabled_preferences();
  core.decide(preferences, ready_conditions());
  core.server_check().back_off(10'000);
  PassConditions conditions = ready_conditions();
  conditions.now_ms = 11'999;
  EXPECT_EQ(waiting_reason(core, preferences, conditions), "waiting for the next server check");
  conditions.now_ms = 12'000;
  EXPECT_EQ(waiting_reason(core, preferences, conditions), std::nullopt);

  // Saved as enabled while the generation says paused (a pause not yet saved): no reason,
  // nothing requested, and the last reason stays current.
  EngineCore paused(2);
  paused.waiting_reason().change_to("quiet hours");
  PassConditions even = ready_conditions();
  even.generation = 2;
  // reason_to_wait gives no reason here, yet the stored reason is left as it was rather than
  // cleared.
  EXPECT_EQ(waiting_reason(paused, preferences, even), std::nullopt);
  EXPECT_EQ(paused.waiting_reason().current(), "quiet hours");
}

TEST(EngineCoreTest, ReasonIsForgottenWhenTheEngineMayAskAgain) {
  EngineCore core(kRunning);
  // change_to reports true only when the text differs from the current one, so repeating it
  // reports false.
  EXPECT_TRUE(core.waiting_reason().change_to("waiting for the next server check"));
  EXPECT_FALSE(core.waiting_reason().change_to("waiting for the next server check"));
  // A pass where nothing holds clears the reason to empty, so the same text afterwards counts as a
  // change again.
  waiting_reason(core, enabled_preferences(), ready_conditions());
  EXPECT_EQ(core.waiting_reason().current(), "");
  EXPECT_TRUE(core.waiting_reason().change_to("waiting for the next server check"));
}

// Each case first makes the core eligible with a ready pass, backs the check off, then runs the
// case's conditions; a reset means next_ms and count are both zero.
TEST(EngineCoreTest, ServerCheckResets) {
  struct Case {
    std::string name;
    PassConditions (*next)();
    bool resets;
  };
  const std::vector<Case> cases = {
      {"steady eligible", [] { return ready_conditions(); }, false},
      {"network restored",
       [] {
         PassConditions c = ready_conditions();
         c.status |= bit::network_restored;
         return c;
       },
       true},
      {"network restored while not eligible",
       [] {
         PassConditions c = ready_conditions();
         // Only the restored bit is set, so the pass is not eligible, yet the bit alone resets the
         // check.
         c.status = bit::network_restored;
         return c;
       },
       true},
      {"new generation",
       [] {
         PassConditions c = ready_conditions();
         c.generation = kRunning + 2;
         return c;
       },
       true},
  };
  for (const Case& c : cases) {
    EngineCore core(kRunning);
    core.decide(enabled_preferences(), ready_conditions());  // eligible from here on
    core.server_check().back_off(10'000);
    core.decide(enabled_preferences(), c.next());
    EXPECT_EQ(core.server_check().next_ms() == 0 && core.server_check().count() == 0, c.resets)
        << c.name;
  }

  // Eligibility's rising edge: not eligible (locked), backed off, then eligible again.
  EngineCore core(kRunning);
  PassConditions locked = ready_conditions();
  locked.status &= ~bit::unlocked;
  core.decide(enabled_preferences(), locked);
  core.server_check().back_off(10'000);
  core.decide(enabled_preferences(), locked);
  // Staying not eligible leaves the back-off count where it was.
  EXPECT_EQ(core.server_check().count(), 1u);
  // The move from not eligible to eligible clears both next_ms and count.
  core.decide(enabled_preferences(), ready_conditions());
  EXPECT_EQ(core.server_check().count(), 0u);
  EXPECT_EQ(core.server_check().next_ms(), 0u);
}

// Idle, dismissed and interrupted stop the display without a hard stop, and dismissed and
// interrupted stay eligible; locked and test delivery are hard stops and not eligible.
TEST(EngineCoreTest, StopFlags) {
  struct Case {
    std::string name;
    std::uint32_t status;
    bool test_delivery;
    bool eligible, hard_stop, stop_display;
  };
  const std::vector<Case> cases = {
      {"ready", kReady, false, true, false, false},
      {"dismissed", kReady | bit::dismissed, false, true, false, true},
      {"interrupted", kReady | bit::interrupted, false, true, false, true},
      {"idle", kReady & ~bit::recently_active, false, false, false, true},
      {"locked", kReady & ~bit::unlocked, false, false, true, true},
      {"test delivery", kReady, true, false, true, true},
  };
  for (const Case& c : cases) {
    EngineCore core(kRunning);
    PassConditions conditions = ready_conditions();
    conditions.status = c.status;
    conditions.test_delivery = c.test_delivery;
    const PassFlags flags = core.decide(enabled_preferences(), conditions);
    EXPECT_EQ(flags.eligible, c.eligible) << c.name;
    EXPECT_EQ(flags.hard_stop, c.hard_stop) << c.name;
    EXPECT_EQ(flags.stop_display, c.stop_display) << c.name;
  }
}

// Pins may_sleep's answers for a core built at generation 0: generations 0 and 4 allow sleep, and
// 5 does not.
TEST(EngineCoreTest, SleepsOnlyWhilePaused) {
  EngineCore core(0);
  EXPECT_TRUE(core.may_sleep(0));
  EXPECT_TRUE(core.may_sleep(4));
  EXPECT_FALSE(core.may_sleep(5));
}

// With .resume set in the second argument, a resume maps to none; with .offer set, a click gives
// no placement.
TEST(MenuResponseTest, ActionsAndClicks) {
  using native::ControlAction;
  auto sample = [](ControlAction action, std::optional<std::string> click = std::nullopt) {
    return NativeSample{.status = kReady,
                        .clicked_placement = std::move(click),
                        .control_action = static_cast<std::uint32_t>(action)};
  };
  EXPECT_EQ(respond_to_menu(sample(ControlAction::open_app), {}).action, MenuAction::reveal);
  EXPECT_EQ(respond_to_menu(sample(ControlAction::pause), {}).action, MenuAction::pause);
  EXPECT_EQ(respond_to_menu(sample(ControlAction::resume), {}).action, MenuAction::resume);
  EXPECT_EQ(respond_to_menu(sample(ControlAction::resume), {.resume = true}).action,
            MenuAction::none);
  // An unknown action code maps to none rather than failing.
  EXPECT_EQ(respond_to_menu(NativeSample{.control_action = 9}, {}).action, MenuAction::none);

  const MenuResponse clicked = respond_to_menu(sample(ControlAction::none, "p-1"), {});
  EXPECT_EQ(clicked.offer_placement, "p-1");
  EXPECT_EQ(respond_to_menu(sample(ControlAction::none, "p-1"), {.offer = true}).offer_placement,
            std::nullopt);

  // Quit wins over a click that arrives in the same sample: the placement is dropped.
  const MenuResponse quit = respond_to_menu(sample(ControlAction::quit, "p-1"), {});
  EXPECT_EQ(quit.action, MenuAction::quit);
  EXPECT_EQ(quit.offer_placement, std::nullopt);
}

// The second argument of split_status marks quiet hours and makes full() false even with all four
// bits set; the JSON holds the four bits plus quiet, and it has no dismissed field.
TEST(EligibilityTest, StatusBitsAndTheBackendObject) {
  const EligibilitySample sample =
      split_status(bit::awake | bit::unlocked | bit::recently_active | bit::visible, false);
  EXPECT_TRUE(sample.full());
  EXPECT_FALSE(
      split_status(bit::awake | bit::unlocked | bit::recently_active | bit::visible, true).full());
  EXPECT_EQ(eligibility_json(split_status(bit::awake | bit::visible | bit::dismissed, true)),
            nlohmann::json::parse(R"({"awake": true, "unlocked": false,
              "recently_active": false, "visible": true, "quiet": true})"));
}

}  // namespace
}  // namespace orvane::delivery
