#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "desktop/native/menu_bar_slot.h"
#include "desktop/native/native_state.h"
#include "desktop/native/presentation_context.h"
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

// What ov_show_image shows: the texts as given (checked there), the image or none.
struct ShowRequest {
  const char* placement = nullptr;
  const char* headline = nullptr;
  const char* color = nullptr;
  const ov_creative_image* image = nullptr;
  bool card = false;
  bool cover = false;
  bool sound = false;
  bool dark_text = false;
  bool preview = false;
};

// The native state with the drivers it is shown through; what the main-thread ov_ functions
// do. Main thread only.
class NativeLayer : private PresentationContext {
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
  bool show_image(const ShowRequest& request);
  ExportResult save_account_export(const std::uint8_t* bytes, std::size_t length);
  bool open(const char* url);
  void activate_app() { surface_->activate_application(); }
  std::optional<system::OsVersion> os_version() { return system_->os_version(); }

  // For tests: the card's window and the strip's host, when shown.
  const OVPanel* panel() const { return state_.panel.get(); }
  OVAdHostView* strip_host() const { return state_.strip_host.get(); }
  double clicks_allowed_after_for_test() const { return state_.clicks_allowed_after; }
  void set_clicks_allowed_after_for_test(double media_time) {
    state_.clicks_allowed_after = media_time;
  }

 private:
  friend class OVControlTarget;

  void refresh_status_item();
  MenuBarSlotFacts menu_bar_slot_facts();
  bool menu_bar_slot_available() { return native::menu_bar_slot_available(menu_bar_slot_facts()); }
  void raise(NativeSignal signal);
  // The eight session and screen observers, and the network path observers.
  void register_observers();
  void on_system_event(system::Event event);
  void on_network_path_update(bool satisfied);
  // The screen went away: nothing may stay shown. `sleep` is the sleep that began or ended
  // (the system's or the screens'), null for the session and the lock.
  void screen_lost(bool* sleep);
  void screen_back(bool* sleep);
  bool show_card(std::shared_ptr<surface::View> view, bool sound, bool preview);
  bool show_strip(std::shared_ptr<surface::View> view, const std::string& headline, bool preview);

  PresentationContext& context() { return *this; }

  // PresentationContext
  double media_time() override { return surface_->media_time(); }
  double clicks_allowed_after() override { return state_.clicks_allowed_after; }
  void set_clicks_allowed_after(double media_time) override {
    state_.clicks_allowed_after = media_time;
  }
  std::shared_ptr<const surface::Image> status_icon() override { return state_.status_icon; }
  void placement_clicked(const std::string& placement) override;
  void card_closed() override;
  void show_controls_menu() override;
  void creative_settled() override { raise(NativeSignal::look_again); }
  system::MotionFacts motion() override { return system_->motion(); }
  double main_screen_scale() override;
  std::optional<surface::Bitmap> snapshot(const surface::View& view, double scale) override {
    return surface_->snapshot(view, scale);
  }

  // Declared first, destroyed last: the status item belongs to the surface driver's bar.
  std::unique_ptr<surface::Driver> surface_;
  std::unique_ptr<system::Driver> system_;
  NativeState state_;
};

}  // namespace orvane::native
