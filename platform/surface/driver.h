#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/surface/save_panel.h"
#include "platform/surface/status_item.h"

namespace orvane::surface {

// What the surface objects are shown with. Every call is made on the main thread.
class Driver {
 public:
  virtual ~Driver() = default;

  // A new item in the system status bar, of variable length and not yet visible; it has no
  // button when the bar cannot give one.
  virtual std::unique_ptr<StatusItem> make_status_item(std::string autosave_name) = 0;

  // Seconds on a clock that only moves forward and stops while the computer sleeps.
  virtual double media_time() const = 0;

  // Shows the save panel and waits for the person (the event loop keeps running meanwhile);
  // gives the chosen location, or none when they cancelled.
  virtual std::optional<std::filesystem::path> run_save_panel(const SavePanel& panel) = 0;

  // Asks the desktop to open the URL with its default handler; gives whether it accepted.
  virtual bool open_url(const std::string& url) = 0;

  // Brings the application's windows to the front, whichever application is active.
  virtual void activate_application() = 0;
};

}  // namespace orvane::surface
