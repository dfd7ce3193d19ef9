/*
 * Evaluates cubic Bézier timing curves and finds an animation's value at a media time. value_at
 * turns elapsed time into a fraction of the duration. The timing function reshapes that fraction
 * into progress, which is then spread over the evenly spaced keyframe segments. The two values
 * bounding the segment are blended by the fraction within it.
 */
#include "platform/surface/animation.h"

#include <algorithm>
#include <cmath>

namespace orvane::surface {
namespace {

// One coordinate of a cubic Bézier whose end points are 0 and 1 and whose control coordinates are
// a and b.
double bezier(double a, double b, double t) {
  // One coordinate of the curve with end points 0 and 1.
  double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// The derivative of bezier with respect to t, used as the Newton step's slope.
double bezier_slope(double a, double b, double t) {
  double u = 1 - t;
  return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

double mix(double a, double b, double f) { return a + (b - a) * f; }

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double f) {
  if (const auto* a = std::get_if<double>(&from)) {
    if (const auto* b = std::get_if<double>(&to)) return mix(*a, *b, f);
  }
  if (const auto* a = std::get_if<Color>(&from)) {
    if (const auto* b = std::get_if<Color>(&to)) {
      return Color{mix(a->red, b->red, f), mix(a->green, b->green, f), mix(a->blue, b->blue, f),
                   mix(a->alpha, b->alpha, f)};
    }
  }
  if (const auto* a = std::get_if<Point>(&from)) {
    if (const auto* b = std::get_if<Point>(&to))
      return Point{mix(a->x, b->x, f), mix(a->y, b->y, f)};
  }
  // Mismatched kinds keep from until f reaches 1.
  return f < 1 ? from : to;  // values of different kinds jump
}

}  // namespace

double TimingFunction::evaluate(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  // With both control points on the diagonal, the curve is the identity, so t is returned
  // unchanged.
  if (t == 0 || t == 1 || (x1 == y1 && x2 == y2)) return t;
  // The curve parameter whose x is t: Newton steps, then bisection if they stray.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    double error = bezier(x1, x2, s) - t;
    if (std::abs(error) < 1e-12) return bezier(y1, y2, s);
    double slope = bezier_slope(x1, x2, s);
    // A near-flat slope would make the Newton step huge, so the search falls back to bisection.
    if (std::abs(slope) < 1e-6) break;
    s -= error / slope;
  }
  double low = 0, high = 1;
  s = t;
  // Sixty halvings of the interval [0, 1] narrow s far below the 1e-12 tolerance.
  for (int i = 0; i < 60; ++i) {
    double x = bezier(x1, x2, s);
    if (std::abs(x - t) < 1e-12) break;
    (x < t ? low : high) = s;
    s = (low + high) / 2;
  }
  return bezier(y1, y2, s);
}

AnimatedValue Animation::value_at(double now) const {
  if (values.empty()) return 0.0;
  // !(duration > 0) also catches a NaN duration, not just zero or a negative one.
  if (values.size() == 1 || !(duration > 0))
    return now < begin_time ? values.front() : values.back();
  double progress = timing.evaluate((now - begin_time) / duration);
  // With three values and progress 0.75, position is 1.5: segment 1, blended halfway. Progress 1
  // gives position 2, clamped to segment 1 with fraction 1, which is the last value.
  double position = progress * static_cast<double>(values.size() - 1);
  auto segment = std::min(static_cast<std::size_t>(position), values.size() - 2);
  return interpolate(values[segment], values[segment + 1], position - static_cast<double>(segment));
}

}  // namespace orvane::surface
