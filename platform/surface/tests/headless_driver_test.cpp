#include "platform/surface/headless_driver.h"

#include <gtest/gtest.h>

namespace orvane::surface {
namespace {

struct Fixture : ::testing::Test {
  HeadlessDriver driver;
  std::shared_ptr<Menu> menu = std::make_shared<Menu>();
  std::vector<std::string> chosen;

  MenuItem& add(const std::string& title, bool enabled) {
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

  pause.set_title("Resume");
  pause.set_title("Resume");  // no change, no render
  EXPECT_EQ(driver.renders(), before + 1);

  item->set_menu(nullptr);
  before = driver.renders();
  pause.set_enabled(true);
  EXPECT_EQ(driver.renders(), before);
}

TEST_F(Fixture, ItemsAreForgottenWhenDestroyedAndMayComeWithoutButton) {
  driver.set_gives_button(false);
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
  EXPECT_EQ(view.use_count(), 1);
}

TEST_F(Fixture, TheButtonsWindowSitsAtTheTopRightOfTheWorkAreaWhileTheItemIsVisible) {
  auto item = driver.make_status_item("bar");
  const Window& window = item->button()->window();
  EXPECT_FALSE(window.visible());
  item->set_visible(true);
  EXPECT_TRUE(window.visible());
  EXPECT_EQ(window.frame(), (Rect{{1416, 32}, {24, 24}}));
  item->set_length(280);
  EXPECT_EQ(window.frame(), (Rect{{1160, 32}, {280, 24}}));
  EXPECT_EQ(item->button()->bounds(), (Rect{{0, 0}, {280, 24}}));
}

}  // namespace
}  // namespace orvane::surface
