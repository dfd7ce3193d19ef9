#pragma once

#include "platform/surface/geometry.h"

namespace orvane::surface {

// A rectangle of the screen that draws itself and takes input; the placement views derive from
// it. The driver delivers input in the view's own coordinates.
class View {
 public:
  explicit View(Rect frame) : frame_(frame) {}
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  virtual ~View() = default;

  const Rect& frame() const { return frame_; }
  void set_frame(Rect frame) { frame_ = frame; }

  // A plain view ignores input.
  virtual void mouse_down(Point) {}
  virtual void right_mouse_down(Point) {}

 private:
  Rect frame_;
};

}  // namespace orvane::surface
