#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/surface/bitmap.h"
#include "platform/surface/save_panel.h"
#include "platform/surface/screen.h"
#include "platform/surface/status_item.h"
#include "platform/surface/view.h"
#include "platform/surface/window.h"

namespace orvane::surface {

// What the surface objects are shown with. Every call is made on the main thread. A driver
// installs its media clock and event queue as the render context (render_context.h) while it
// lives.
class Driver {
 public:
  virtual ~Driver() = default;

  // A new item in the system status bar, of variable length and not yet visible; it has no
  // button when the bar cannot give one.
  virtual std::unique_ptr<StatusItem> make_status_item(std::string autosave_name) = 0;

  // A renderer for a new window.
  virtual std::unique_ptr<WindowRenderer> make_window_renderer() = 0;

  // The screen with the desktop's main panel (the primary monitor), or none.
  virtual std::optional<Screen> main_screen() = 0;

  // Seconds on a clock that only moves forward and stops while the computer sleeps.
  virtual double media_time() const = 0;

  // The view and its subviews as they look now, in a bitmap of ceil(scale x width) by
  // ceil(scale x height) pixels; none when it cannot be made.
  virtual std::optional<Bitmap> snapshot(const View& view, double scale) = 0;

  // Plays one of the desktop's short alert sounds, named as the system names it ("Pop").
  virtual void play_sound(const std::string& name) = 0;

  // Shows the save panel and waits for the person (the event loop keeps running meanwhile);
  // gives the chosen location, or none when they cancelled.
  virtual std::optional<std::filesystem::path> run_save_panel(const SavePanel& panel) = 0;

  // Asks the desktop to open the URL with its default handler; gives whether it accepted.
  virtual bool open_url(const std::string& url) = 0;

  // Brings the application's windows to the front, whichever application is active.
  virtual void activate_application() = 0;
};

}  // namespace orvane::surface
