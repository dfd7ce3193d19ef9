#pragma once

#include <functional>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace orvane::system {

// The desktop's screensaver on the session bus (org.freedesktop.ScreenSaver or
// org.gnome.ScreenSaver): whether it is active, read once at start and then followed through
// its ActiveChanged signal. Without one it never reads active.
class ScreenSaver {
 public:
  // Called with the new state whenever it changes.
  explicit ScreenSaver(std::function<void(bool active)> changed);
  ~ScreenSaver();
  ScreenSaver(const ScreenSaver&) = delete;
  ScreenSaver& operator=(const ScreenSaver&) = delete;

  bool active() const { return active_; }

 private:
  static void on_active_changed(GDBusConnection*, const char*, const char*, const char*,
                                const char*, GVariant* args, void* self);

  std::function<void(bool)> changed_;
  GDBusConnection* bus_ = nullptr;
  unsigned subscriptions_[2] = {0, 0};
  bool active_ = false;
};

}  // namespace orvane::system
