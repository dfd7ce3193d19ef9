#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/surface/display_list.h"
#include "platform/surface/geometry.h"
#include "platform/surface/layer.h"

namespace orvane::surface {

class Window;

// How a view presents itself to accessibility clients.
struct Accessibility {
  bool element = false;
  std::string role;  // "button"
  std::string label;
  std::string help;
  bool cancel_action = false;  // offers a cancel action beside the press
};

// A rectangle of the screen that draws itself, holds subviews and takes input. Coordinates
// have their origin at the top left. Every view is backed by a layer, whose sublayers follow
// the subviews; the driver composes the layers and delivers input to the view under the
// pointer, in that view's coordinates. Main thread only.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame);
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  virtual ~View();

  const Rect& frame() const { return frame_; }
  // Moves and resizes the view; subviews that resize with it keep their margins.
  void set_frame(Rect frame);
  Rect bounds() const { return {{0, 0}, frame_.size}; }
  // Resize with the superview in width and height.
  void set_resizes_with_superview(bool resizes) { resizes_with_superview_ = resizes; }
  bool hidden() const { return hidden_; }
  void set_hidden(bool hidden) { hidden_ = hidden; }
  // Hidden itself or inside a hidden view.
  bool hidden_or_inside_hidden() const;

  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void add_subview(std::shared_ptr<View> view);
  void remove_from_superview();
  void remove_all_subviews();
  // The frontmost view at a point of this view's coordinates: this view, one below it, or null
  // when the point is outside or the view hidden.
  View* hit_test(Point point);
  // The point in the coordinates of the outermost view above this one (the window's content).
  Point to_root(Point point) const;

  // The window the view is in (through its superviews), or null.
  Window* window() const;
  // Set by the window on its content view.
  void set_hosting_window(Window* window) { hosting_window_ = window; }

  const std::shared_ptr<Layer>& layer() const { return layer_; }
  // Draws the view into its layer now.
  void display();
  // Records what the view looks like; a plain view draws nothing.
  virtual void draw(DisplayList&) {}
  // After a change of size; a plain view does nothing.
  virtual void layout() {}

  Accessibility& accessibility() { return accessibility_; }
  const Accessibility& accessibility() const { return accessibility_; }

  // Input, in the view's coordinates; a plain view ignores it.
  virtual void mouse_down(Point) {}
  virtual void right_mouse_down(Point) {}
  virtual bool accessibility_perform_press() { return false; }
  virtual bool accessibility_perform_cancel() { return false; }

 private:
  Rect frame_;
  bool resizes_with_superview_ = false;
  bool hidden_ = false;
  View* superview_ = nullptr;
  Window* hosting_window_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::shared_ptr<Layer> layer_;
  Accessibility accessibility_;
};

}  // namespace orvane::surface
