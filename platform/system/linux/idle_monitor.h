#pragma once

#include <optional>

typedef struct _GDBusConnection GDBusConnection;

namespace orvane::system {

// The compositor's own count of the time since the last input, on the session bus
// (org.gnome.Mutter.IdleMonitor, which GNOME offers on Wayland and X11 alike). Asked on every
// read, so a compositor that starts or restarts later is found.
class IdleMonitor {
 public:
  IdleMonitor();
  ~IdleMonitor();
  IdleMonitor(const IdleMonitor&) = delete;
  IdleMonitor& operator=(const IdleMonitor&) = delete;

  // Seconds since the last input; none without a monitor that answers.
  std::optional<double> seconds() const;

 private:
  GDBusConnection* bus_ = nullptr;
};

}  // namespace orvane::system
