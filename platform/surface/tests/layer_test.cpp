/*
 * Checks timing curves, keyframe interpolation of opacity, colour and position, the end and
 * removal of animations, and sublayer order. Animations are added to layers under string keys and
 * take the headless driver's media time as their begin time. Stop callbacks arrive only when
 * run_posted_events runs, never from inside the call that ended the animation.
 */
#include "platform/surface/layer.h"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/surface/headless_driver.h"
#include "platform/surface/render_context.h"

namespace orvane::surface {
namespace {

// Builds an opacity keyframe animation; on_stop defaults to no callback.
Animation fade(std::vector<AnimatedValue> values, double duration, TimingFunction timing,
               AnimationStopped on_stop = {}) {
  return Animation::keyframes("opacity", std::move(values), duration, timing, std::move(on_stop));
}

TEST(TimingFunction, EndsAreFixedAndTheNamedCurvesBendAsDrawn) {
  for (auto timing :
       {TimingFunction::linear(), TimingFunction::ease_in_ease_out(), TimingFunction::ease_out()}) {
    EXPECT_EQ(timing.evaluate(0), 0);
    EXPECT_EQ(timing.evaluate(1), 1);
    // Inputs outside 0 to 1 are clamped to the ends for every curve.
    EXPECT_EQ(timing.evaluate(-1), 0);
    EXPECT_EQ(timing.evaluate(2), 1);
  }
  EXPECT_NEAR(TimingFunction::linear().evaluate(0.3), 0.3, 1e-6);
  EXPECT_NEAR(TimingFunction::ease_in_ease_out().evaluate(0.5), 0.5, 1e-6);
  // Ease in and out starts slower than linear, ease out faster.
  EXPECT_LT(TimingFunction::ease_in_ease_out().evaluate(0.2), 0.2);
  EXPECT_GT(TimingFunction::ease_out().evaluate(0.2), 0.2);
  // A point of the ease-out curve worked by hand: s = 0.5 gives x = 0.3425, y = 0.5.
  EXPECT_NEAR(TimingFunction::ease_out().evaluate(0.3425), 0.5, 1e-9);
}

TEST(KeyframeAnimation, EvenlySpacedKeysInterpolateLinearlyAfterTheOverallTiming) {
  HeadlessDriver driver;
  driver.set_media_time(10);
  Layer layer;
  // Keys 0, 0.12 and 1 fall at 0, 1 and 2 s after the begin time of 10.
  layer.add_animation("orvane.fade", fade({0.0, 0.12, 1.0}, 2, TimingFunction::linear()));
  const Animation* added = layer.animation("orvane.fade");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->begin_time, 10);
  struct Case {
    double now, opacity;
  } cases[] = {{9, 0}, {10, 0}, {10.5, 0.06}, {11, 0.12}, {11.5, 0.56}, {11.999, 0.99912}};
  for (auto [now, expected] : cases)
    EXPECT_NEAR(layer.presented_opacity(now), expected, 1e-4) << now;
  EXPECT_EQ(layer.presented_opacity(12), 1) << "past its end the model value shows";

  // The timing function bends the whole run, not each segment.
  Layer eased;
  // With keys 0, 0.5 and 1 evenly spaced, opacity equals the eased progress; beginning at the
  // driver's media time of 10, at 10.25 it must match ease_out(0.25) rather than each half eased
  // apart.
  eased.add_animation("orvane.fade", fade({0.0, 0.5, 1.0}, 1, TimingFunction::ease_out()));
  double progress = TimingFunction::ease_out().evaluate(0.25);
  EXPECT_NEAR(eased.presented_opacity(10.25), progress, 1e-6);
}

TEST(KeyframeAnimation, ColoursAndPointsInterpolateComponentwise) {
  HeadlessDriver driver;
  Layer layer;
  layer.add_animation(
      "orvane.background",
      Animation::keyframes("backgroundColor", {Color{0, 0, 0, 1}, Color{1, 0.5, 0, 1}}, 1));
  layer.add_animation(
      "orvane.particle",
      Animation::keyframes("position", {Point{0, 0}, Point{10, 20}, Point{20, 0}}, 1));
  // Components blend separately: halfway, (0,0,0,1) and (1,0.5,0,1) give (0.5,0.25,0,1); three
  // points over 1 s put 0.25 halfway to (10,20) and 0.75 halfway from there to (20,0).
  EXPECT_EQ(layer.presented_background_color(0.5), (Color{0.5, 0.25, 0, 1}));
  for (auto [now, x, y] : {std::tuple{0.25, 5.0, 10.0}, std::tuple{0.75, 15.0, 10.0}}) {
    EXPECT_NEAR(layer.presented_position(now).x, x, 1e-9);
    EXPECT_NEAR(layer.presented_position(now).y, y, 1e-9);
  }
}

TEST(KeyframeAnimation, CompletedAnimationsGoAtTheFrameAndReportAfterTheEvent) {
  HeadlessDriver driver;
  std::vector<bool> stops;
  Layer layer;
  layer.add_animation("a", fade({0.0, 1.0}, 1, TimingFunction::linear(),
                                [&](bool finished) { stops.push_back(finished); }));
  // The animation spans 0 to 1, so it runs at 0.5 and no longer at 1.
  EXPECT_TRUE(layer.has_running_animation(0.5));
  EXPECT_FALSE(layer.has_running_animation(1));

  driver.set_media_time(0.9);
  driver.run_frame();
  // At 0.9 it still runs, so finishing returns true and nothing is removed or reported.
  EXPECT_TRUE(layer.finish_completed_animations(0.9));
  EXPECT_TRUE(stops.empty());

  // At 1 it is removed and false returned; the stop callback, with finished true, waits for the
  // posted events.
  EXPECT_FALSE(layer.finish_completed_animations(1));
  EXPECT_TRUE(layer.animation_keys().empty());
  EXPECT_TRUE(stops.empty()) << "not from inside the event that removed it";
  run_posted_events();
  EXPECT_EQ(stops, std::vector<bool>{true});
}

TEST(KeyframeAnimation, RemovalAndReplacementStopUnfinished) {
  HeadlessDriver driver;
  std::vector<std::string> stops;
  auto record = [&](std::string name) {
    return [&stops, name](bool finished) { stops.push_back(name + (finished ? " done" : " cut")); };
  };
  Layer layer;
  layer.add_animation("k", fade({0.0, 1.0}, 1, TimingFunction::linear(), record("first")));
  // Adding under a taken key replaces the first, which is stopped unfinished; removing all then
  // stops the other two, each reported as cut, in order.
  layer.add_animation("k", fade({1.0, 0.0}, 1, TimingFunction::linear(), record("second")));
  layer.add_animation("other", fade({1.0, 0.0}, 1, TimingFunction::linear(), record("third")));
  EXPECT_EQ(layer.animation_keys(), (std::vector<std::string>{"k", "other"}));
  layer.remove_all_animations();
  EXPECT_TRUE(layer.animation_keys().empty());
  run_posted_events();
  EXPECT_EQ(stops, (std::vector<std::string>{"first cut", "second cut", "third cut"}));
}

TEST(LayerTree, SublayersComposeByZThenOrderAndLeaveTheirSuperlayer) {
  auto root = std::make_shared<Layer>();
  auto a = std::make_shared<Layer>(), b = std::make_shared<Layer>(), c = std::make_shared<Layer>();
  a->set_z_position(1);
  root->add_sublayer(a);
  root->add_sublayer(b);
  c->set_z_position(-1);
  root->insert_sublayer_below_all(c);
  // Z position decides before insertion order: c at -1, b at 0, a at 1.
  EXPECT_EQ(root->sublayers_in_z_order(), (std::vector<Layer*>{c.get(), b.get(), a.get()}));
  a->remove_from_superlayer();
  EXPECT_EQ(a->superlayer(), nullptr);
  EXPECT_EQ(root->sublayers().size(), 2u);

  Layer framed;
  framed.set_frame({{10, 20}, {30, 40}});
  // The position is the frame's centre: 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40.
  EXPECT_EQ(framed.position(), (Point{25, 40}));
  EXPECT_EQ(framed.frame(), (Rect{{10, 20}, {30, 40}}));
}

}  // namespace
}  // namespace orvane::surface
