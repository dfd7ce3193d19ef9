#pragma once

#include <functional>
#include <optional>

#include "platform/system/driver.h"

typedef struct _GDBusProxy GDBusProxy;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GObject GObject;
typedef struct _GVariant GVariant;

namespace orvane::system {

// The login manager and the caller's session, over D-Bus. Turns PrepareForSleep into sleep
// and wake, Lock and Unlock (and the session's locked hint) into screen lock and unlock, and
// the session's Active property into session activity, and its idle hint into the time since
// the last input. A Lock request holds until Unlock, the locked hint turning false or the
// screensaver turning inactive, across restarts of the login manager too: many screen lockers
// never keep the hint. The login manager's name is watched: one that comes after start (or
// comes back) has the session looked up then, without waiting, and again on a back-off while
// no answer names it; one that goes takes the session with it.
class LogindSession {
 public:
  explicit LogindSession(std::function<void(Event)> post);
  ~LogindSession();
  LogindSession(const LogindSession&) = delete;
  LogindSession& operator=(const LogindSession&) = delete;

  // On the console (Active), logged in (State "active" or "online") and not locked; read in
  // that order, stopping at the first failure. False without a session.
  bool usable() const;

  // Seconds since the session turned idle (IdleSinceHint) while its idle hint holds, else 0:
  // logind keeps no time of the last input, and the desktop raises the hint only after its own
  // idle delay. None without a session.
  std::optional<double> idle_seconds() const;

  // The screensaver turned inactive: whatever locked the screen is over.
  void screensaver_inactive() { set_lock_requested(false); }

 private:
  static void on_appeared(GDBusConnection*, const char*, const char*, void* self);
  static void on_vanished(GDBusConnection*, const char*, void* self);
  static void on_prepare_for_sleep(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* args, void* self);
  static void on_session_path(GObject* bus, GAsyncResult* result, void* self);
  static void on_session_proxy(GObject*, GAsyncResult* result, void* self);
  static int on_retry(void* self);
  static void on_session_signal(GDBusProxy*, const char*, const char* signal, void* args,
                                void* self);
  static void on_session_properties(GDBusProxy*, void* changed, char**, void* self);
  // Finds the caller's session at start, waiting a bounded time for the answer.
  void resolve_now();
  // Asks for the caller's session without waiting; the answer adopts it.
  void look_up();
  // Looks up again once the back-off's time has passed.
  void look_up_later();
  void stop_lookup();
  void adopt(GDBusProxy* session);
  // Forgets the session and its state, but not a Lock request.
  void drop();
  void set_lock_requested(bool requested);
  void set_locked_hint(bool hint);
  // Posts lock or unlock when the two together changed.
  void update_locked(bool was_locked);
  bool locked() const { return lock_requested_ || locked_hint_; }

  std::function<void(Event)> post_;
  GDBusConnection* bus_ = nullptr;
  unsigned watch_ = 0;
  unsigned sleep_subscription_ = 0;
  GCancellable* lookup_ = nullptr;  // the lookup on its way
  unsigned retry_ = 0;              // the next lookup's timer
  int retry_ms_ = 0;                // the back-off after the next failure
  GDBusProxy* session_ = nullptr;
  bool lock_requested_ = false;  // a Lock signal not yet answered
  bool locked_hint_ = false;
  bool active_ = false;
};

}  // namespace orvane::system
