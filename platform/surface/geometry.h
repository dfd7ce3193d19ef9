#pragma once

namespace orvane::surface {

// Points, with the origin where the owning view puts it (views that draw placements are flipped:
// origin at the top left).
struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

struct Rect {
  Point origin;
  Size size;
};

}  // namespace orvane::surface
