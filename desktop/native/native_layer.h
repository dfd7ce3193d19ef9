#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "desktop/native/native_state.h"
#include "platform/surface/driver.h"
#include "platform/system/driver.h"

namespace orvane::native {

// The target of the controls menu's items.
class OVControlTarget {
 public:
  explicit OVControlTarget(class NativeLayer& layer) : layer_(layer) {}
  void openApp();
  void pauseAds();
  void quitApp();

 private:
  NativeLayer& layer_;
};

// The native state with the drivers it is shown through; what the main-thread ov_ functions
// do. Main thread only.
class NativeLayer {
 public:
  NativeLayer(std::unique_ptr<surface::Driver> surface, std::unique_ptr<system::Driver> system);
  ~NativeLayer();
  NativeLayer(const NativeLayer&) = delete;
  NativeLayer& operator=(const NativeLayer&) = delete;

  void init(const std::uint8_t* icon_png, std::size_t icon_length);
  void set_signal(ov_signal_callback callback) { state_.signal_callback = callback; }
  std::uint32_t status();
  std::optional<std::string> take_click();
  ControlAction take_control_action();
  void set_controls_enabled(bool enabled);
  void arm();
  // ov_hide; within the layer, dismiss_panel.
  void dismiss_panel();
  ExportResult save_account_export(const std::uint8_t* bytes, std::size_t length);
  bool open(const char* url);
  void activate_app() { surface_->activate_application(); }
  std::optional<system::OsVersion> os_version() { return system_->os_version(); }

 private:
  friend class OVControlTarget;

  void refresh_status_item();
  bool menu_bar_slot_available();
  void raise(NativeSignal signal);

  // Declared first, destroyed last: the status item belongs to the surface driver's bar.
  std::unique_ptr<surface::Driver> surface_;
  std::unique_ptr<system::Driver> system_;
  NativeState state_;
};

}  // namespace orvane::native
