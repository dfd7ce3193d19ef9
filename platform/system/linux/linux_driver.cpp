#include "platform/system/linux/linux_driver.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/linux/idle_monitor.h"
#include "platform/system/linux/logind_session.h"
#include "platform/system/linux/screensaver.h"
#include "platform/system/linux/status_notifier_host.h"
#include "platform/system/linux/x_idle_alarm.h"

namespace orvane::system {
namespace {

// A Wayland compositor runs the session, even when GDK talks to its XWayland.
bool wayland_session() {
  const char* display = g_getenv("WAYLAND_DISPLAY");
  return display && *display;
}

// The X server's count since the last input, asked for (XScreenSaver); none without an X
// display that offers it.
std::optional<double> x_idle_seconds() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(x, &event_base, &error_base)) return std::nullopt;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return std::nullopt;
  std::optional<double> seconds;
  if (XScreenSaverQueryInfo(x, DefaultRootWindow(x), info)) {
    seconds = static_cast<double>(info->idle) / 1000;
  }
  XFree(info);
  return seconds;
}

class LinuxDriver : public Driver {
 public:
  LinuxDriver()
      : logind_([this](Event event) { post(event); }),
        screensaver_([this](bool active) { screensaver_changed(active); }),
        network_(g_network_monitor_get_default()),
        power_(g_power_profile_monitor_dup_default()) {}

  ~LinuxDriver() override {
    stop_network_path();
    if (initial_report_) g_source_remove(initial_report_);
    if (power_) g_object_unref(power_);
  }

  // A screensaver in front counts as a locked screen, whether or not it locks.
  bool session_screen_usable() override { return logind_.usable() && !screensaver_.active(); }

  double seconds_since_last_input() override {
    // Through XWayland the X server counts only the input its own windows get: on Wayland the
    // compositor's count tells, else logind's idle hint.
    if (!wayland_session()) {
      if (std::optional<double> seconds = x_seconds_since_last_input()) return *seconds;
    }
    if (std::optional<double> seconds = idle_monitor_.seconds()) return *seconds;
    return logind_.idle_seconds().value_or(std::numeric_limits<double>::quiet_NaN());
  }

  bool menu_bar_shown() override { return tray_.present(); }

  MotionFacts motion() override {
    MotionFacts facts;
    if (GtkSettings* settings = gtk_settings_get_default()) {
      gboolean animations = TRUE;
      g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
      facts.reduce_motion = !animations;
    }
    facts.low_power = power_ && g_power_profile_monitor_get_power_saver_enabled(power_);
    return facts;
  }

  void observe(std::function<void(Event)> observer) override {
    observers_.push_back(std::move(observer));
  }

  void observe_network_path(std::function<void(bool)> observer) override {
    path_observers_.push_back(std::move(observer));
    if (!network_ || network_handlers_[0]) return;
    // NetworkManager's monitor tells its state only through the property; "network-changed"
    // comes from the routes, and carries their answer rather than NetworkManager's.
    network_handlers_[0] =
        g_signal_connect(network_, "network-changed", G_CALLBACK(on_network_changed), this);
    network_handlers_[1] = g_signal_connect(network_, "notify::network-available",
                                            G_CALLBACK(on_network_available), this);
    // The monitor reports the current path first, as a path monitor does when started.
    initial_report_ = g_idle_add(report_initial_path, this);
  }

  void stop_network_path() override {
    for (gulong& handler : network_handlers_) {
      if (handler) g_signal_handler_disconnect(network_, handler);
      handler = 0;
    }
    path_observers_.clear();
  }

 private:
  // Told by the idle alarm while nobody types, else asked for.
  std::optional<double> x_seconds_since_last_input() {
    GdkDisplay* display = gdk_display_get_default();
    if (display != alarm_display_) {  // the first call with a display
      x_idle_alarm_ = XIdleAlarm::start(display);
      alarm_display_ = display;
    }
    if (x_idle_alarm_) {
      if (std::optional<double> seconds = x_idle_alarm_->seconds_while_idle()) return seconds;
    }
    return x_idle_seconds();
  }

  // The screensaver stands for the screens' power: it blanks them while active.
  void screensaver_changed(bool active) {
    if (!active) logind_.screensaver_inactive();
    post(active ? Event::screens_did_sleep : Event::screens_did_wake);
  }

  void post(Event event) {
    for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i](event);
  }

  void report_path(bool satisfied) {
    for (std::size_t i = 0; i < path_observers_.size(); ++i) path_observers_[i](satisfied);
  }

  void report_current_path() { report_path(g_network_monitor_get_network_available(network_)); }

  // The monitor's own answer counts, not the signal's.
  static void on_network_changed(GNetworkMonitor*, gboolean, gpointer self) {
    static_cast<LinuxDriver*>(self)->report_current_path();
  }
  static void on_network_available(GObject*, GParamSpec*, gpointer self) {
    static_cast<LinuxDriver*>(self)->report_current_path();
  }

  static gboolean report_initial_path(gpointer self) {
    auto* driver = static_cast<LinuxDriver*>(self);
    driver->initial_report_ = 0;
    driver->report_current_path();
    return G_SOURCE_REMOVE;
  }

  LogindSession logind_;
  ScreenSaver screensaver_;
  IdleMonitor idle_monitor_;
  StatusNotifierHost tray_;
  GdkDisplay* alarm_display_ = nullptr;
  std::unique_ptr<XIdleAlarm> x_idle_alarm_;
  GNetworkMonitor* network_;  // owned by GIO
  GPowerProfileMonitor* power_;
  gulong network_handlers_[2] = {0, 0};  // network-changed, notify::network-available
  guint initial_report_ = 0;
  std::vector<std::function<void(Event)>> observers_;
  std::vector<std::function<void(bool)>> path_observers_;
};

}  // namespace

std::unique_ptr<Driver> make_linux_driver() { return std::make_unique<LinuxDriver>(); }

}  // namespace orvane::system
