/*
 * Tests, over the headless drivers, what `init` puts in the status item and its four-entry
 * controls menu, which bits `ov_status` reports, and how choosing menu entries records signals and
 * a pending control action. Each table case calls `install_headless` and sets the fake system or
 * screen before `init`, because these tests show `init` sampling those facts. Choosing an entry
 * goes through the fixture's `choose`, whose result says whether the entry could be chosen.
 * `ov_take_control_action` then answers once with the latest choice.
 */
#include <cmath>
#include <limits>
#include <thread>

#include "desktop/native/tests/native_fixture.h"

namespace orvane::native {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::uint32_t recent = NativeStatus::recently_active;
constexpr std::uint32_t slot = NativeStatus::menu_bar_available;
constexpr auto pause_action = static_cast<std::uint32_t>(ControlAction::pause);
constexpr auto resume_action = static_cast<std::uint32_t>(ControlAction::resume);

// Turns signals into their numeric codes so a list compares directly with the fixture's `signals`
// vector of `uint32_t`.
std::vector<std::uint32_t> codes(std::initializer_list<NativeSignal> list) {
  std::vector<std::uint32_t> result;
  for (NativeSignal s : list) result.push_back(static_cast<std::uint32_t>(s));
  return result;
}

using StatusAfterInitTest = NativeTest;

// One call to `init` is enough for the idle item: empty title, a "Ready" tooltip, the 22 by 22
// icon as given, and a disabled pause entry until the host sets the controls.
TEST_F(StatusAfterInitTest, InitShowsTheIdleItemWithTheControlsMenu) {
  init();
  surface::StatusItem& item = status_item();
  EXPECT_TRUE(item.visible());
  EXPECT_EQ(item.length(), surface::StatusItem::variable_length);
  const surface::StatusButton& button = *item.button();
  EXPECT_EQ(button.title(), "");
  EXPECT_EQ(button.tooltip(), "orvane — Ready");
  EXPECT_EQ(button.accessibility_label(), "orvane controls");
  ASSERT_TRUE(button.image());
  EXPECT_EQ(button.image()->png, icon);
  EXPECT_EQ(button.image()->size.width, 22);
  EXPECT_EQ(button.image()->size.height, 22);
  EXPECT_FALSE(button.image()->is_template);

  const surface::Menu& menu = controls_menu();
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu.item(0).title(), "Open orvane");
  EXPECT_TRUE(menu.item(0).enabled());
  EXPECT_EQ(menu.item(1).title(), "Pause ads");
  EXPECT_FALSE(menu.item(1).enabled());
  EXPECT_TRUE(menu.item(2).is_separator());
  EXPECT_EQ(menu.item(3).title(), "Quit");
  EXPECT_TRUE(menu.item(3).enabled());
}

TEST_F(StatusAfterInitTest, AnotherInitWithoutIconKeepsTheIconAndTheMenu) {
  init();
  // Neither a null icon nor a zero length replaces the icon or the menu from the first `init`.
  ov_init(nullptr, 0);
  ov_init(icon.data(), 0);
  ASSERT_TRUE(status_item().button()->image());
  EXPECT_EQ(status_item().button()->image()->png, icon);
  EXPECT_EQ(controls_menu().size(), 4u);
}

// The recent bit is kept for idle times below 120 seconds: 119.9 keeps it and 120 drops it.
// Negative, NaN and infinite idle times also drop it. No case ever reports the visible bit.
TEST_F(StatusAfterInitTest, FirstStatusReportsTheSystemAndNeverVisible) {
  struct Case {
    bool usable;
    double idle_seconds;
    bool slot_available;
    std::uint32_t expected;
  } cases[] = {
      {true, 0, true, awake | unlocked | recent | slot},
      {true, 0, false, awake | unlocked | recent},
      {true, 119.9, true, awake | unlocked | recent | slot},
      {true, 120, true, awake | unlocked | slot},
      {false, 3, true, awake | recent | slot},
      {true, -1, true, awake | unlocked | slot},
      {true, nan, true, awake | unlocked | slot},
      {true, infinity, true, awake | unlocked | slot},
  };
  // Each case starts from fresh headless drivers, so one case's `init` cannot leak into the next.
  for (const Case& c : cases) {
    install_headless();
    system->set_session_usable(c.usable);
    system->set_seconds_since_last_input(c.idle_seconds);
    system->set_menu_bar_shown(c.slot_available);
    init();
    EXPECT_EQ(ov_status(), c.expected)
        << "usable " << c.usable << ", idle " << c.idle_seconds << ", slot " << c.slot_available;
  }
}

// On a 1440 by 900 screen, a top panel leaves y 32 and height 868, and a bottom one leaves height
// 852. Both reserve a horizontal band, so the slot is available. A side dock narrows only the
// width, and an untouched work area reserves nothing, so in those cases the slot is unavailable.
TEST_F(StatusAfterInitTest, TheSlotNeedsABandThatAPanelReserves) {
  struct Case {
    const char* name;
    surface::Rect work_area;  // of a 1440 x 900 screen
    bool available;
  } cases[] = {
      {"a top panel", {{0, 32}, {1440, 868}}, true},
      {"a bottom panel alone", {{0, 0}, {1440, 852}}, true},
      {"a dock at the side alone", {{48, 0}, {1392, 900}}, false},
      {"no panel that reserves anything (it hides itself or floats)", {{0, 0}, {1440, 900}}, false},
  };
  for (const Case& c : cases) {
    install_headless();
    surface::Screen screen;
    screen.frame = {{0, 0}, {1440, 900}};
    screen.visible_frame = c.work_area;
    surface->set_main_screen(screen);
    init();
    EXPECT_EQ(ov_status() & slot, c.available ? slot : 0u) << c.name;
  }
}

// Changing the fake session after `init` has no effect until `ov_arm` samples it again.
TEST_F(StatusAfterInitTest, UsabilityIsSampledAtInitAndAgainOnlyWhenArmed) {
  system->set_session_usable(false);
  init();
  system->set_session_usable(true);
  EXPECT_EQ(ov_status() & unlocked, 0u);
  ov_arm();
  EXPECT_EQ(ov_status() & unlocked, unlocked);
}

// When the surface gives the item no button, the item stays hidden with no menu, and the slot bit
// stays clear.
TEST_F(StatusAfterInitTest, AnItemWithoutButtonStaysUnconfiguredAndTheSlotUnavailable) {
  surface->set_gives_button(false);
  init();
  EXPECT_FALSE(status_item().visible());
  EXPECT_EQ(status_item().menu(), nullptr);
  EXPECT_EQ(ov_status() & slot, 0u);
}

using ControlsMenuTest = NativeTest;

// Choosing pause while the controls are enabled signals pause, removes anything laid over the
// button and retitles the entry. A later enable does not undo the pause; only a resume, or an
// enable after the resume, restores "Pause ads".
TEST_F(ControlsMenuTest, PauseWhileEnabledHidesRetitlesAndWinsOverALaterEnable) {
  init();
  ov_set_controls_enabled(true);
  ASSERT_EQ(pause_item().title(), "Pause ads");
  ASSERT_TRUE(pause_item().enabled());
  // Anything laid over the button goes with the hide.
  status_item().button()->add_subview(std::make_shared<surface::View>(surface::Rect{}));

  ASSERT_TRUE(choose("Pause ads"));
  EXPECT_EQ(signals, codes({NativeSignal::pause}));
  EXPECT_TRUE(status_item().button()->subviews().empty());
  EXPECT_EQ(status_item().button()->tooltip(), "orvane — Ready");
  EXPECT_EQ(pause_item().title(), "Resume ads");

  ov_set_controls_enabled(true);  // sent before the host saw the pause
  EXPECT_EQ(pause_item().title(), "Resume ads");
  // The pending action survives the enable call and is still the pause.
  EXPECT_EQ(ov_take_control_action(), pause_action);

  // Delivery is off now: the same item asks to resume.
  signals.clear();
  ASSERT_TRUE(choose("Resume ads"));
  EXPECT_EQ(signals, codes({NativeSignal::resume}));
  EXPECT_EQ(ov_take_control_action(), resume_action);

  ov_set_controls_enabled(true);
  EXPECT_EQ(pause_item().title(), "Pause ads");
}

// With the controls disabled the entry reads "Resume ads" and is enabled. Choosing it signals
// resume but keeps the title, since delivery is still off.
TEST_F(ControlsMenuTest, PauseWhileDisabledAsksToResumeAndLeavesTheTitle) {
  init();
  EXPECT_FALSE(choose("Pause ads")) << "disabled until the host sets the controls";
  EXPECT_TRUE(signals.empty());

  ov_set_controls_enabled(false);
  ASSERT_EQ(pause_item().title(), "Resume ads");
  ASSERT_TRUE(pause_item().enabled());
  ASSERT_TRUE(choose("Resume ads"));
  EXPECT_EQ(signals, codes({NativeSignal::resume}));
  EXPECT_EQ(pause_item().title(), "Resume ads");
  EXPECT_EQ(ov_take_control_action(), resume_action);
}

// Two choices in a row leave only the later one pending. The second take answers none, and with no
// click recorded, `ov_take_click` gives null.
TEST_F(ControlsMenuTest, TakeOperationsAnswerOnceAndTheLatestChoiceWins) {
  init();
  ASSERT_TRUE(choose("Open orvane"));
  ASSERT_TRUE(choose("Quit"));
  EXPECT_EQ(signals, codes({NativeSignal::open_app, NativeSignal::quit}));
  EXPECT_EQ(ov_take_control_action(), static_cast<std::uint32_t>(ControlAction::quit));
  EXPECT_EQ(ov_take_control_action(), static_cast<std::uint32_t>(ControlAction::none));
  EXPECT_EQ(ov_take_click(), nullptr);
}

// With the signal callback cleared, nothing reaches `signals`, yet the title and the pending
// action change as usual.
TEST_F(ControlsMenuTest, WithoutCallbackTheStateStillChanges) {
  init();
  ov_set_signal(nullptr);
  ov_set_controls_enabled(true);
  ASSERT_TRUE(choose("Pause ads"));
  EXPECT_TRUE(signals.empty());
  EXPECT_EQ(pause_item().title(), "Resume ads");
  EXPECT_EQ(ov_take_control_action(), pause_action);
}

// `ov_hide` resets the tooltip and the variable length but leaves the pending "Open" choice to be
// taken.
TEST_F(ControlsMenuTest, HideRestoresTheIdleItemAndKeepsThePendingChoice) {
  init();
  ASSERT_TRUE(choose("Open orvane"));
  status_item().button()->set_tooltip("Sponsored: something");
  status_item().set_length(280);
  ov_hide();
  EXPECT_EQ(status_item().button()->tooltip(), "orvane — Ready");
  EXPECT_EQ(status_item().length(), surface::StatusItem::variable_length);
  EXPECT_EQ(ov_take_control_action(), static_cast<std::uint32_t>(ControlAction::open_app));
}

#ifndef NDEBUG
TEST_F(ControlsMenuTest, DebugBuildsStopACallFromAnotherThread) {
  // The threadsafe style re-runs the test binary for the death check, which is the style suited to
  // a test that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  init();
  EXPECT_DEATH(std::thread([] { ov_status(); }).join(), "off the main thread");
}
#endif

}  // namespace
}  // namespace orvane::native
