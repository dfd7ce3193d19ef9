/*
 * Drives status items through the headless surface driver: items are made by name, menus are
 * attached and chosen by title, renders are counted, and the button's window is placed in a
 * panel's band of a set main screen. The fixture builds one menu whose items append their titles
 * when run, so each test checks the effect and order of calls through that list.
 */
#include "platform/surface/headless_driver.h"

#include <gtest/gtest.h>

namespace orvane::surface {
namespace {

struct Fixture : ::testing::Test {
  HeadlessDriver driver;
  std::shared_ptr<Menu> menu = std::make_shared<Menu>();
  std::vector<std::string> chosen;

  MenuItem& add(const std::string& title, bool enabled) {
    // The callback captures the fixture, which outlives the menu, and appends the item's title, so
    // chosen lists each run in order.
    return menu->add_item(
        title, [this, title] { chosen.push_back(title); }, enabled);
  }
};

TEST_F(Fixture, ChoosingRunsOnlyEnabledItemsOfTheAttachedMenu) {
  add("Open", true);
  menu->add_separator();
  add("Later", false);
  auto item = driver.make_status_item("bar");
  EXPECT_FALSE(driver.choose("bar", "Open")) << "no menu attached yet";
  item->set_menu(menu);

  // Once attached, only the enabled Open runs; a disabled item, an empty title and an unknown
  // status item name all return false without running anything.
  EXPECT_TRUE(driver.choose("bar", "Open"));
  EXPECT_FALSE(driver.choose("bar", "Later"));
  EXPECT_FALSE(driver.choose("bar", ""));
  EXPECT_FALSE(driver.choose("other", "Open"));
  EXPECT_EQ(chosen, std::vector<std::string>{"Open"});
}

TEST_F(Fixture, ChangesOfTheAttachedMenuRenderTheItemUntilDetached) {
  MenuItem& pause = add("Pause", false);
  auto item = driver.make_status_item("bar");
  item->set_menu(menu);
  int before = driver.renders();

  // A real title change renders once; setting the same title again adds nothing, so renders grows
  // by exactly one.
  pause.set_title("Resume");
  pause.set_title("Resume");  // no change, no render
  EXPECT_EQ(driver.renders(), before + 1);

  // After detaching with null, changes to the menu's items no longer reach the driver as renders.
  item->set_menu(nullptr);
  before = driver.renders();
  pause.set_enabled(true);
  EXPECT_EQ(driver.renders(), before);
}

TEST_F(Fixture, ItemsAreForgottenWhenDestroyedAndMayComeWithoutButton) {
  driver.set_gives_button(false);
  // The driver finds the item by name only while it lives; once the test's pointer is reset, the
  // lookup gives null.
  auto item = driver.make_status_item("bar");
  EXPECT_EQ(driver.status_item("bar"), item.get());
  EXPECT_EQ(item->button(), nullptr);
  item.reset();
  EXPECT_EQ(driver.status_item("bar"), nullptr);
}

TEST_F(Fixture, ButtonDropsItsSubviews) {
  auto item = driver.make_status_item("bar");
  auto view = std::make_shared<View>(Rect{{0, 0}, {280, 24}});
  item->button()->add_subview(view);
  ASSERT_EQ(item->button()->subviews().size(), 1u);
  item->button()->remove_all_subviews();
  EXPECT_TRUE(item->button()->subviews().empty());
  // A use count of 1 shows the button kept no other reference once its subviews were dropped.
  EXPECT_EQ(view.use_count(), 1);
}

// A status notifier item learns nothing of where its tray sits, so the strip takes the band of
// the top panel, else of the bottom one, and stays out of the work area either way.
TEST_F(Fixture, TheButtonsWindowSitsInAPanelsBandOutsideTheWorkAreaWhileTheItemIsVisible) {
  // Each case reserves bands on a 1440 by 900 screen; the expected strip's right edge meets the
  // visible frame's right edge (1440 - 64 - 280 = 1096 beside a right dock), and the bar, 24 high,
  // is centred in the band, (32 - 24) / 2 = 4 below a top panel of 32, or shrunk to a thinner
  // band.
  struct Case {
    const char* name;
    double top, bottom, left, right;  // the bands the panels reserve
    Rect strip;
  } cases[] = {
      {"a top panel of 32", 32, 0, 0, 0, {{1160, 4}, {280, 24}}},
      {"a top panel of 24", 24, 0, 0, 0, {{1160, 0}, {280, 24}}},
      {"a top panel thinner than the bar", 20, 0, 0, 0, {{1160, 0}, {280, 20}}},
      {"a bottom panel of 48", 0, 48, 0, 0, {{1160, 864}, {280, 24}}},
      {"a bottom panel thinner than the bar", 0, 20, 0, 0, {{1160, 880}, {280, 20}}},
      {"a top and a bottom panel: the top one", 28, 48, 0, 0, {{1160, 2}, {280, 24}}},
      {"a bottom panel beside a dock on the right", 0, 40, 0, 64, {{1096, 868}, {280, 24}}},
      {"a dock on the left only: the screen's top edge", 0, 0, 64, 0, {{1160, 0}, {280, 24}}},
      {"no panel: the screen's top edge", 0, 0, 0, 0, {{1160, 0}, {280, 24}}},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.frame = {{0, 0}, {1440, 900}};
    screen.visible_frame = {{c.left, c.top}, {1440 - c.left - c.right, 900 - c.top - c.bottom}};
    driver.set_main_screen(screen);
    auto item = driver.make_status_item("bar");
    const Window& window = item->button()->window();
    EXPECT_FALSE(window.visible()) << c.name;
    item->set_visible(true);
    EXPECT_TRUE(window.visible()) << c.name;
    EXPECT_EQ(window.frame().size.width, 24) << c.name << ": an icon's width";
    // Setting the length widens the window to the strip, and the button's bounds follow at the
    // origin.
    item->set_length(280);
    EXPECT_EQ(window.frame(), c.strip) << c.name;
    EXPECT_EQ(item->button()->bounds(), (Rect{{0, 0}, c.strip.size})) << c.name;
    EXPECT_TRUE(window.frame().inside(screen.frame)) << c.name;
    // Only with a top or bottom band can the strip stay clear of the work area; with side docks or
    // no panel it sits on the top edge inside it.
    if (c.top > 0 || c.bottom > 0) {
      EXPECT_FALSE(window.frame().intersects(screen.visible_frame)) << c.name;
    }
  }
}

TEST_F(Fixture, FollowingTheScreenMovesTheButtonsWindowToTheBandThereIsNow) {
  auto item = driver.make_status_item("bar");
  item->set_visible(true);
  item->set_length(280);
  const Window& window = item->button()->window();
  ASSERT_EQ(window.frame(), (Rect{{1160, 4}, {280, 24}}));
  Screen screen = *driver.main_screen();
  // The new visible frame leaves a band from 852 to 900, so following the screen centres the strip
  // at 852 + (48 - 24) / 2 = 864.
  screen.visible_frame = {{0, 0}, {1440, 852}};
  driver.set_main_screen(screen);
  EXPECT_EQ(window.frame(), (Rect{{1160, 4}, {280, 24}})) << "until the item follows";
  item->follow_screen();
  EXPECT_EQ(window.frame(), (Rect{{1160, 864}, {280, 24}}));
  EXPECT_TRUE(window.visible());
}

}  // namespace
}  // namespace orvane::surface
