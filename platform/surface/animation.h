#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/surface/geometry.h"

namespace orvane::surface {

// A cubic Bézier from (0, 0) to (1, 1) through two control points: maps the fraction of an
// animation's duration that has passed to the fraction of its progress.
struct TimingFunction {
  double x1 = 0, y1 = 0, x2 = 1, y2 = 1;

  static TimingFunction linear() { return {0, 0, 1, 1}; }
  static TimingFunction ease_in_ease_out() { return {0.42, 0, 0.58, 1}; }
  static TimingFunction ease_out() { return {0, 0, 0.58, 1}; }

  double evaluate(double t) const;
  bool operator==(const TimingFunction&) const = default;
};

using AnimatedValue = std::variant<double, Color, Point>;

// Called once when an animation stops: with true when it ran to its end, false when it was
// removed before. Always delivered after the event that stopped it, never from inside it.
using AnimationStopped = std::function<void(bool finished)>;

// Changes one property of a layer over time. The values are spread over evenly spaced key
// times and interpolated linearly between them; the timing function applies to the whole
// animation. A two-value animation is a plain from-to animation. The animation is removed from
// its layer when it completes.
struct Animation {
  // "opacity", "backgroundColor", "position" or "transform.translation.x".
  std::string key_path;
  std::vector<AnimatedValue> values;
  double duration = 0;
  TimingFunction timing = TimingFunction::linear();
  AnimationStopped on_stop;
  // Media time at which it started; set when it is added to a layer.
  double begin_time = 0;

  static Animation keyframes(std::string key_path, std::vector<AnimatedValue> values,
                             double duration, TimingFunction timing = TimingFunction::linear(),
                             AnimationStopped on_stop = {}) {
    Animation animation;
    animation.key_path = std::move(key_path);
    animation.values = std::move(values);
    animation.duration = duration;
    animation.timing = timing;
    animation.on_stop = std::move(on_stop);
    return animation;
  }

  double end_time() const { return begin_time + duration; }
  // The value at a media time (the first value before the start, the last one after the end).
  AnimatedValue value_at(double now) const;
};

}  // namespace orvane::surface
