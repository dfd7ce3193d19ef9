#pragma once

#include <algorithm>
#include <cmath>

namespace orvane::surface {

// Points. Views and screens put the origin at the top left, with y growing downwards.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;

  double min_x() const { return origin.x; }
  double min_y() const { return origin.y; }
  double max_x() const { return origin.x + size.width; }
  double max_y() const { return origin.y + size.height; }
  // No area (a NaN side counts as none).
  bool is_empty() const { return !(size.width > 0 && size.height > 0); }
  bool is_finite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height);
  }
  bool contains(Point p) const {
    return p.x >= min_x() && p.x < max_x() && p.y >= min_y() && p.y < max_y();
  }
  // Wholly inside `outer`.
  bool inside(const Rect& outer) const {
    return min_x() >= outer.min_x() && max_x() <= outer.max_x() && min_y() >= outer.min_y() &&
           max_y() <= outer.max_y();
  }
  // The two share some area.
  bool intersects(const Rect& other) const {
    return !is_empty() && !other.is_empty() && min_x() < other.max_x() && other.min_x() < max_x() &&
           min_y() < other.max_y() && other.min_y() < max_y();
  }
  Rect inset(double dx, double dy) const {
    return {{origin.x + dx, origin.y + dy},
            {std::max(0.0, size.width - 2 * dx), std::max(0.0, size.height - 2 * dy)}};
  }
};

// Colour components from 0 to 1, not premultiplied.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Color&) const = default;
};

}  // namespace orvane::surface
