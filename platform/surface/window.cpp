/*
 * Keeps a window's frame, visibility and content view, and hands each change to its renderer
 * through changed(). The content view always fills the window from the origin. Without a renderer,
 * queries fall back: not occlusion-visible, no screen, a scale of 0.
 */
#include "platform/surface/window.h"

#include <utility>

namespace orvane::surface {

Window::Window(Rect frame, WindowStyle style, std::unique_ptr<WindowRenderer> renderer)
    : frame_(frame),
      style_(style),
      renderer_(std::move(renderer)),
      content_view_(std::make_shared<View>(Rect{{0, 0}, frame.size})) {
  content_view_->set_hosting_window(this);
}

Window::~Window() {
  // The content view may outlive the window, so its pointer back is cleared.
  content_view_->set_hosting_window(nullptr);
  // The renderer goes first: it may still read the window while it tears down.
  renderer_.reset();
}

void Window::set_frame(Rect frame) {
  frame_ = frame;
  content_view_->set_frame({{0, 0}, frame.size});
  changed();
}

void Window::set_content_view(std::shared_ptr<View> view) {
  // The old view keeps no pointer back to this window.
  content_view_->set_hosting_window(nullptr);
  content_view_ = std::move(view);
  content_view_->set_hosting_window(this);
  content_view_->set_frame({{0, 0}, frame_.size});
  changed();
}

void Window::order_front_regardless() {
  visible_ = true;
  changed();
}

void Window::order_out() {
  visible_ = false;
  changed();
}

bool Window::occlusion_visible() const {
  // Needs both the window ordered front and the renderer's own answer.
  return visible_ && renderer_ && renderer_->occlusion_visible();
}

std::optional<Screen> Window::screen() const {
  return renderer_ ? renderer_->screen() : std::nullopt;
}

double Window::backing_scale_factor() const {
  return renderer_ ? renderer_->backing_scale_factor() : 0;
}

void Window::pop_up_menu(std::shared_ptr<Menu> menu, Point point) {
  if (renderer_) renderer_->pop_up_menu(std::move(menu), point);
}

void Window::changed() {
  if (renderer_) renderer_->update(*this);
}

}  // namespace orvane::surface
