#pragma once

#include <functional>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;
typedef struct _GCancellable GCancellable;

namespace orvane::system {

// The desktop's screensaver on the session bus (org.freedesktop.ScreenSaver or
// org.gnome.ScreenSaver; on GNOME two processes answer them). Each name keeps its own state:
// read when the name appears, followed through its ActiveChanged signal, dropped when it
// vanishes (a locker that crashed or restarted). Active while any present name reads active.
class ScreenSaver {
 public:
  // Called with the new state whenever it changes.
  explicit ScreenSaver(std::function<void(bool active)> changed);
  ~ScreenSaver();
  ScreenSaver(const ScreenSaver&) = delete;
  ScreenSaver& operator=(const ScreenSaver&) = delete;

  bool active() const;

 private:
  struct Name {
    unsigned watch = 0;
    unsigned subscription = 0;
    std::string owner;           // the unique name that answers for it; empty while absent
    std::optional<bool> active;  // none while absent or not yet read
  };
  static constexpr int name_count = 2;

  static void on_appeared(GDBusConnection*, const char* name, const char* owner, void* self);
  static void on_vanished(GDBusConnection*, const char* name, void* self);
  static void on_active_changed(GDBusConnection*, const char* sender, const char*,
                                const char* interface, const char*, GVariant* args, void* self);
  static void on_get_active(void* bus, void* result, void* request);
  int index_of(const char* name) const;
  // Sets one name's state and tells of a change of the whole.
  void set(int index, std::optional<bool> active);

  std::function<void(bool)> changed_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  Name names_[name_count];
};

}  // namespace orvane::system
