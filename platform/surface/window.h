#pragma once

#include <memory>
#include <optional>

#include "platform/surface/geometry.h"
#include "platform/surface/menu.h"
#include "platform/surface/screen.h"
#include "platform/surface/view.h"

namespace orvane::surface {

class Window;

// Shows a window on screen; the driver makes one for each window and is told after every
// change of its frame, visibility or content.
class WindowRenderer {
 public:
  virtual ~WindowRenderer() = default;
  virtual void update(const Window& window) = 0;
  // Whether some of the shown window can be seen (not covered or minimised).
  virtual bool occlusion_visible() const = 0;
  // The screen the window is on (or would be on when shown).
  virtual std::optional<Screen> screen() const = 0;
  // Pixels per point of the window; 0 when the window cannot tell.
  virtual double backing_scale_factor() const = 0;
  // Opens the menu at a point of the content view, with no item preselected.
  virtual void pop_up_menu(std::shared_ptr<Menu> menu, Point point) = 0;
};

// How a window behaves.
struct WindowStyle {
  // Clicks on it never activate the application (the card panel).
  bool non_activating = false;
  bool titled = true;
  bool opaque = true;
  bool has_shadow = true;
  // Floats above ordinary windows.
  bool floating = false;
  bool hides_on_deactivate = true;
  // Shown on every workspace, also beside full-screen windows.
  bool all_spaces = false;
};

// A window in desktop coordinates, with one content view that fills it. It is not shown until
// ordered front. Main thread only.
class Window {
 public:
  Window(Rect frame, WindowStyle style, std::unique_ptr<WindowRenderer> renderer);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  // Whether the window may take keyboard focus or become the main window.
  virtual bool can_become_key() const { return true; }
  virtual bool can_become_main() const { return true; }

  const Rect& frame() const { return frame_; }
  void set_frame(Rect frame);
  const WindowStyle& style() const { return style_; }
  const std::shared_ptr<View>& content_view() const { return content_view_; }
  // Replaces the content view, which takes the window's size.
  void set_content_view(std::shared_ptr<View> view);

  bool visible() const { return visible_; }
  // Shows the window above others without activating the application.
  void order_front_regardless();
  void order_out();
  bool occlusion_visible() const;
  std::optional<Screen> screen() const;
  double backing_scale_factor() const;
  void pop_up_menu(std::shared_ptr<Menu> menu, Point point);

  // Tells the renderer that something shown changed.
  void changed();

 private:
  Rect frame_;
  WindowStyle style_;
  std::unique_ptr<WindowRenderer> renderer_;
  std::shared_ptr<View> content_view_;
  bool visible_ = false;
};

}  // namespace orvane::surface
