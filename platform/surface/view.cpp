/*
 * Implements the view tree: each view owns its subviews through shared pointers and points back to
 * its superview, and each change of the tree is mirrored on the layers, so a view's layer holds
 * its subviews' layers. Frame changes push size deltas down to subviews that resize with their
 * superview, then call layout. Hit testing and conversion walk the tree by frame origins, and
 * window lookup climbs to the root view, where a window sets itself.
 */
#include "platform/surface/view.h"

#include <algorithm>

#include "platform/surface/window.h"

namespace orvane::surface {

// The layer takes the same frame from the start.
View::View(Rect frame) : frame_(frame), layer_(std::make_shared<Layer>()) {
  layer_->set_frame(frame);
}

View::~View() {
  // Subviews may outlive this view through other owners, so their back pointers are cleared.
  for (auto& subview : subviews_) subview->superview_ = nullptr;
}

void View::set_frame(Rect frame) {
  Size old_size = frame_.size;
  frame_ = frame;
  layer_->set_frame(frame);
  // A move without a size change skips subview resizing and layout.
  if (frame.size == old_size) return;
  double dw = frame.size.width - old_size.width;
  double dh = frame.size.height - old_size.height;
  for (auto& subview : subviews_) {
    if (!subview->resizes_with_superview_) continue;
    Rect f = subview->frame_;
    // A resizing subview keeps its origin and grows by the same delta, floored at 0: 280 wide
    // under a superview going from 280 to 300 becomes 300, and this recurses through its own
    // subviews.
    subview->set_frame(
        {f.origin, {std::max(0.0, f.size.width + dw), std::max(0.0, f.size.height + dh)}});
  }
  layout();
}

bool View::hidden_or_inside_hidden() const {
  for (const View* view = this; view; view = view->superview_) {
    if (view->hidden_) return true;
  }
  return false;
}

void View::add_subview(std::shared_ptr<View> view) {
  // Detaching first takes the view out of any former superview; adding it again to this one moves
  // it to the end, the front.
  view->remove_from_superview();
  view->superview_ = this;
  layer_->add_sublayer(view->layer_);
  subviews_.push_back(std::move(view));
}

void View::remove_from_superview() {
  View* parent = std::exchange(superview_, nullptr);
  if (!parent) return;
  // Keeps the view alive while the parent's list, which may hold its last reference, is erased;
  // this needs the view to be owned by a shared pointer.
  auto self = shared_from_this();
  layer_->remove_from_superlayer();
  std::erase_if(parent->subviews_, [this](const auto& subview) { return subview.get() == this; });
}

void View::remove_all_subviews() {
  // Moved out first, so a view whose destruction reaches this one sees an empty list.
  auto removed = std::exchange(subviews_, {});
  for (auto& subview : removed) {
    subview->superview_ = nullptr;
    subview->layer_->remove_from_superlayer();
  }
}

View* View::hit_test(Point point) {
  // A hidden view hides everything under it from hit testing.
  if (hidden_ || !bounds().contains(point)) return nullptr;
  // Later subviews are tried first, as they are in front; each gets the point in its own
  // coordinates by subtracting its origin.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View& subview = **it;
    Point inside{point.x - subview.frame_.origin.x, point.y - subview.frame_.origin.y};
    if (View* hit = subview.hit_test(inside)) return hit;
  }
  return this;
}

Point View::to_root(Point point) const {
  // The outermost view's own origin is not added, so the result is in that view's coordinates.
  for (const View* view = this; view->superview_; view = view->superview_) {
    point.x += view->frame_.origin.x;
    point.y += view->frame_.origin.y;
  }
  return point;
}

Window* View::window() const {
  const View* root = this;
  while (root->superview_) root = root->superview_;
  // Only the root view's hosting window counts.
  return root->hosting_window_;
}

void View::display() {
  // A fresh list each time, so the layer gets only what draw records now.
  DisplayList drawing;
  draw(drawing);
  layer_->set_drawing(std::move(drawing));
}

}  // namespace orvane::surface
