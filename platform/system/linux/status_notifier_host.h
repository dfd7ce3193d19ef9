#pragma once

typedef struct _GDBusProxy GDBusProxy;

namespace orvane::system {

// Whether a StatusNotifier host (the desktop's tray) is registered with the watcher on the
// session bus; followed as the watcher comes, goes and reports hosts.
class StatusNotifierHost {
 public:
  StatusNotifierHost();
  ~StatusNotifierHost();
  StatusNotifierHost(const StatusNotifierHost&) = delete;
  StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

  bool present() const { return watcher_ && registered_; }

 private:
  static void on_appeared(void*, const char*, const char*, void* self);
  static void on_vanished(void*, const char*, void* self);
  static void on_proxy(void*, void* result, void* self);
  static void on_signal(GDBusProxy* proxy, const char*, const char* signal, void*, void* self);
  static void on_registered(void* connection, void* result, void* self);
  void drop_watcher();

  unsigned watch_ = 0;
  void* cancellable_ = nullptr;
  GDBusProxy* watcher_ = nullptr;
  bool registered_ = false;
};

}  // namespace orvane::system
