/*
 * Checks hit testing, hiding, coordinate conversion and the layer tree of views, the resizing of
 * subviews, and a window's content view and visibility through the headless driver's window
 * renderer.
 */
#include "platform/surface/view.h"

#include <gtest/gtest.h>

#include "platform/surface/headless_driver.h"
#include "platform/surface/window.h"

namespace orvane::surface {
namespace {

TEST(View, HitTestingFindsTheFrontmostVisibleViewUnderThePoint) {
  auto root = std::make_shared<View>(Rect{{0, 0}, {100, 100}});
  auto back = std::make_shared<View>(Rect{{10, 10}, {50, 50}});
  auto front = std::make_shared<View>(Rect{{30, 30}, {50, 50}});
  auto inner = std::make_shared<View>(Rect{{5, 5}, {10, 10}});
  root->add_subview(back);
  root->add_subview(front);
  back->add_subview(inner);

  // (20,20) is (10,10) in back and (5,5) in inner, so the innermost view wins; (100,5) lies just
  // past the root's width and hits nothing.
  EXPECT_EQ(root->hit_test({20, 20}), inner.get());
  EXPECT_EQ(root->hit_test({40, 40}), front.get()) << "the later subview is in front";
  EXPECT_EQ(root->hit_test({12, 12}), back.get());
  EXPECT_EQ(root->hit_test({95, 5}), root.get());
  EXPECT_EQ(root->hit_test({100, 5}), nullptr);
  front->set_hidden(true);
  EXPECT_EQ(root->hit_test({40, 40}), back.get());
  EXPECT_TRUE(front->hidden_or_inside_hidden());
  // Converting adds inner's origin 5 and back's 10, so (1,2) becomes (16,17).
  EXPECT_EQ(inner->to_root({1, 2}), (Point{16, 17}));
  EXPECT_EQ(root->layer()->sublayers().size(), 2u) << "layers follow the subviews";
}

TEST(View, ResizingSubviewsKeepTheirMarginsAndLeavingDropsTheLayer) {
  auto root = std::make_shared<View>(Rect{{0, 0}, {280, 24}});
  auto follows = std::make_shared<View>(Rect{{0, 0}, {280, 24}});
  auto stays = std::make_shared<View>(Rect{{4, 4}, {10, 10}});
  follows->set_resizes_with_superview(true);
  root->add_subview(follows);
  root->add_subview(stays);
  // The root grows by 20 by 6: the resizing subview goes from 280 by 24 to 300 by 30 and the other
  // keeps its frame.
  root->set_frame({{0, 0}, {300, 30}});
  EXPECT_EQ(follows->frame(), (Rect{{0, 0}, {300, 30}}));
  EXPECT_EQ(stays->frame(), (Rect{{4, 4}, {10, 10}}));

  follows->remove_from_superview();
  EXPECT_EQ(follows->superview(), nullptr);
  EXPECT_EQ(follows->layer()->superlayer(), nullptr);
  EXPECT_EQ(root->subviews().size(), 1u);
}

TEST(Window, TheContentViewKnowsItsWindowAndVisibilityNeedsAShownWindow) {
  HeadlessDriver driver;
  Window window({{100, 50}, {360, 88}}, WindowStyle{}, driver.make_window_renderer());
  auto view = std::make_shared<View>(Rect{{0, 0}, {10, 10}});
  window.content_view()->add_subview(view);
  EXPECT_EQ(view->window(), &window);
  EXPECT_EQ(window.content_view()->bounds().size, (Size{360, 88}));
  // Not yet ordered front, so not visible; once ordered front it counts only while the renderer
  // reports it unoccluded.
  EXPECT_FALSE(window.occlusion_visible());
  window.order_front_regardless();
  EXPECT_TRUE(window.occlusion_visible());
  driver.set_windows_unoccluded(false);
  EXPECT_FALSE(window.occlusion_visible());
  window.order_out();
  EXPECT_FALSE(window.visible());
}

}  // namespace
}  // namespace orvane::surface
