#pragma once

#include <functional>

#include "platform/system/driver.h"

typedef struct _GDBusProxy GDBusProxy;

namespace orvane::system {

// The login manager and the caller's session, over D-Bus. Turns PrepareForSleep into sleep
// and wake, Lock and Unlock (and the session's locked hint) into screen lock and unlock, and
// the session's Active property into session activity.
class LogindSession {
 public:
  explicit LogindSession(std::function<void(Event)> post);
  ~LogindSession();
  LogindSession(const LogindSession&) = delete;
  LogindSession& operator=(const LogindSession&) = delete;

  // On the console (Active), logged in (State "active" or "online") and not locked; read in
  // that order, stopping at the first failure. False without a session.
  bool usable() const;

 private:
  static void on_manager_signal(GDBusProxy*, const char*, const char* signal, void* args,
                                void* self);
  static void on_session_signal(GDBusProxy*, const char*, const char* signal, void* args,
                                void* self);
  static void on_session_properties(GDBusProxy*, void* changed, char**, void* self);
  void set_locked(bool locked);

  std::function<void(Event)> post_;
  GDBusProxy* manager_ = nullptr;
  GDBusProxy* session_ = nullptr;
  bool locked_ = false;
  bool active_ = false;
};

}  // namespace orvane::system
