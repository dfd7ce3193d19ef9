/*
 * Follows the login manager on the system bus and the caller's own session, and turns their
 * signals and properties into posted events. The constructor subscribes to PrepareForSleep, asks
 * for the session while it waits, then watches the login manager's name. When that name appears
 * and no session is held, a lookup runs without waiting: first GetSession, then a proxy built
 * under the same cancellable. It retries on a doubling back-off until a proxy is adopted. adopt
 * and drop pair the proxy's handlers with the kept Active and LockedHint values. Lock or unlock is
 * posted only when the OR of a Lock request and the hint changes.
 */
#include "platform/system/linux/logind_session.h"

#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <utility>

namespace orvane::system {
namespace {

constexpr char logind_name[] = "org.freedesktop.login1";
constexpr char manager_path[] = "/org/freedesktop/login1";
constexpr char manager_interface[] = "org.freedesktop.login1.Manager";
constexpr char session_interface[] = "org.freedesktop.login1.Session";
// A lookup waits this long at most for the login manager to name the session.
constexpr int logind_call_timeout_ms = 1000;
// While the login manager is there and no answer named the session, it is asked again after
// a second, then after twice as long each time, up to half a minute.
constexpr int first_retry_ms = 1000;
constexpr int last_retry_ms = 30000;

// Reads from the proxy's property cache, not over the bus; a value that is missing or not a
// boolean gives fallback.
bool cached_bool(GDBusProxy* proxy, const char* name, bool fallback) {
  GVariant* value = g_dbus_proxy_get_cached_property(proxy, name);
  if (!value) return fallback;
  bool result =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ? g_variant_get_boolean(value) : fallback;
  g_variant_unref(value);
  return result;
}

// A value that is missing or not a string gives empty, which usable() reads as neither "active"
// nor "online".
std::string cached_string(GDBusProxy* proxy, const char* name) {
  GVariant* value = g_dbus_proxy_get_cached_property(proxy, name);
  if (!value) return {};
  std::string result = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                           ? g_variant_get_string(value, nullptr)
                           : "";
  g_variant_unref(value);
  return result;
}

// Built anew for each call, because the call takes the floating variant passed as its parameters.
GVariant* own_session_request() { return g_variant_new("(s)", "auto"); }

// The object path in GetSession's reply (taken), or empty.
std::string session_path_of(GVariant* reply) {
  if (!reply) return {};
  const char* path = nullptr;
  // &o borrows the path from the reply, so it is copied into the string before the reply is
  // released.
  g_variant_get(reply, "(&o)", &path);
  std::string result = path ? path : "";
  g_variant_unref(reply);
  return result;
}

// Frees the error either way; a null error gives false.
bool cancelled(GError* error) {
  const bool result = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  return result;
}

}  // namespace

// Without a system bus nothing is set up: usable() reads false and idle_seconds() reads none for
// the object's whole life.
LogindSession::LogindSession(std::function<void(Event)> post) : post_(std::move(post)) {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!bus_) return;
  sleep_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, logind_name, manager_interface, "PrepareForSleep", manager_path, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, reinterpret_cast<GDBusSignalCallback>(on_prepare_for_sleep), this,
      nullptr);
  // Once the watch reports the name, on_appeared finds a session here already held and starts no
  // lookup.
  resolve_now();
  watch_ = g_bus_watch_name_on_connection(bus_, logind_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          reinterpret_cast<GBusNameAppearedCallback>(on_appeared),
                                          reinterpret_cast<GBusNameVanishedCallback>(on_vanished),
                                          this, nullptr);
}

// The watch and subscription go first, so their callbacks stop. stop_lookup cancels an answer
// still on its way, and that answer's callback then returns at its cancel check.
LogindSession::~LogindSession() {
  if (!bus_) return;
  g_bus_unwatch_name(watch_);
  g_dbus_connection_signal_unsubscribe(bus_, sleep_subscription_);
  stop_lookup();
  drop();
  g_object_unref(bus_);
}

// Waits up to logind_call_timeout_ms for GetSession, then again while the proxy is built. If
// either fails, nothing is adopted and the name watch's lookup takes over.
void LogindSession::resolve_now() {
  const std::string path = session_path_of(g_dbus_connection_call_sync(
      bus_, logind_name, manager_path, manager_interface, "GetSession", own_session_request(),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, logind_call_timeout_ms, nullptr,
      nullptr));
  if (path.empty()) return;
  GDBusProxy* session =
      g_dbus_proxy_new_sync(bus_, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, logind_name,
                            path.c_str(), session_interface, nullptr, nullptr);
  if (session) adopt(session);
}

// Clears any earlier lookup or timer, so at most one is pending. The new cancellable also guards
// the proxy step in on_session_path.
void LogindSession::look_up() {
  stop_lookup();
  lookup_ = g_cancellable_new();
  g_dbus_connection_call(bus_, logind_name, manager_path, manager_interface, "GetSession",
                         own_session_request(), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, logind_call_timeout_ms, lookup_,
                         reinterpret_cast<GAsyncReadyCallback>(on_session_path), this);
}

// Waits the current delay, then doubles it for the next failure, capped: 1000, 2000, 4000, 8000,
// 16000, then 30000 from then on.
void LogindSession::look_up_later() {
  stop_lookup();
  retry_ = g_timeout_add(retry_ms_, on_retry, this);
  retry_ms_ = std::min(retry_ms_ * 2, last_retry_ms);
}

// Does nothing when nothing is pending; zeroing both fields keeps a later call from cancelling or
// removing a second time.
void LogindSession::stop_lookup() {
  if (lookup_) {
    g_cancellable_cancel(lookup_);
    g_object_unref(lookup_);
    lookup_ = nullptr;
  }
  if (retry_) g_source_remove(retry_);
  retry_ = 0;
}

// retry_ is cleared first, since returning G_SOURCE_REMOVE ends this source; look_up's stop_lookup
// must not remove it as well.
int LogindSession::on_retry(void* self) {
  auto* session = static_cast<LogindSession*>(self);
  session->retry_ = 0;
  session->look_up();
  return G_SOURCE_REMOVE;
}

// Neither callback touches the session after a cancel: it may be gone.
void LogindSession::on_session_path(GObject* bus, GAsyncResult* result, void* self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (cancelled(error)) return;
  auto* session = static_cast<LogindSession*>(self);
  const std::string path = session_path_of(reply);
  // No path named (or the call failed): try again on the back-off.
  if (path.empty()) return session->look_up_later();
  g_dbus_proxy_new(session->bus_, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, logind_name,
                   path.c_str(), session_interface, session->lookup_,
                   reinterpret_cast<GAsyncReadyCallback>(on_session_proxy), session);
}

void LogindSession::on_session_proxy(GObject*, GAsyncResult* result, void* self) {
  GError* error = nullptr;
  GDBusProxy* proxy = g_dbus_proxy_new_finish(result, &error);
  if (cancelled(error)) return;
  auto* session = static_cast<LogindSession*>(self);
  // A proxy that could not be built counts like an unanswered lookup.
  if (!proxy) return session->look_up_later();
  // The lookup is done; this releases its cancellable before the session is held.
  session->stop_lookup();
  session->adopt(proxy);
  // The layer keeps the session's usability from the last event: this one has it sampled.
  if (session->active_) session->post_(Event::session_become_active);
}

// Keeps the proxy's reference. The flags are sampled straight from the cache, so a hint already
// set reads as locked without posting screen_locked.
void LogindSession::adopt(GDBusProxy* session) {
  session_ = session;
  g_signal_connect(session_, "g-signal", G_CALLBACK(on_session_signal), this);
  g_signal_connect(session_, "g-properties-changed", G_CALLBACK(on_session_properties), this);
  locked_hint_ = cached_bool(session_, "LockedHint", false);
  active_ = cached_bool(session_, "Active", false);
}

// Only handlers tied to this object are disconnected. The flags are cleared directly, bypassing
// update_locked, so drop itself posts no lock or unlock.
void LogindSession::drop() {
  if (session_) {
    g_signal_handlers_disconnect_by_data(session_, this);
    g_object_unref(session_);
    session_ = nullptr;
  }
  locked_hint_ = false;
  active_ = false;
}

// A name that appears with no session held restarts the back-off at its first step and looks up at
// once.
void LogindSession::on_appeared(GDBusConnection*, const char*, const char*, void* self) {
  auto* session = static_cast<LogindSession*>(self);
  if (session->session_) return;  // found at start
  session->retry_ms_ = first_retry_ms;
  session->look_up();
}

void LogindSession::on_vanished(GDBusConnection*, const char*, void* self) {
  auto* session = static_cast<LogindSession*>(self);
  // From what was followed: the session's proxy may have seen the name go first and dropped
  // the properties it kept.
  const bool was_usable = session->session_ && session->active_ && !session->locked();
  session->stop_lookup();
  session->drop();
  // Example: an active session with the hint false and no Lock posts resign. An inactive or locked
  // one posts nothing.
  if (was_usable) session->post_(Event::session_resign_active);
}

bool LogindSession::usable() const {
  if (!session_) return false;
  // Reads Active from the cache at each call rather than the kept active_.
  if (!cached_bool(session_, "Active", false)) return false;
  std::string state = cached_string(session_, "State");
  if (state != "active" && state != "online") return false;
  return !locked();
}

std::optional<double> LogindSession::idle_seconds() const {
  if (!session_) return std::nullopt;
  // A hint that is down or not cached reads as no idle time.
  if (!cached_bool(session_, "IdleHint", false)) return 0.0;
  GVariant* value = g_dbus_proxy_get_cached_property(session_, "IdleSinceHint");
  if (!value) return std::nullopt;
  std::optional<double> seconds;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
    // Microseconds of the wall clock; a clock set back since counts as no time.
    const double since = static_cast<double>(g_variant_get_uint64(value));
    // Example: IdleSinceHint 1,000,000,000 µs and a clock at 1,090,000,000 µs give 90 s. A value
    // of another type gives none.
    seconds = std::max(0.0, (static_cast<double>(g_get_real_time()) - since) / 1e6);
  }
  g_variant_unref(value);
  return seconds;
}

void LogindSession::set_lock_requested(bool requested) {
  bool was_locked = locked();
  lock_requested_ = requested;
  update_locked(was_locked);
}

void LogindSession::set_locked_hint(bool hint) {
  bool was_locked = locked();
  locked_hint_ = hint;
  // A false hint also ends a pending Lock request, so one unlock from either source clears both
  // causes.
  if (!hint) lock_requested_ = false;
  update_locked(was_locked);
}

void LogindSession::update_locked(bool was_locked) {
  // Example: a Lock with the hint false posts screen_locked. A later true hint posts nothing, as
  // locked() was already true. Unlock then leaves the hint holding, so unlock waits for the hint
  // to fall.
  if (locked() != was_locked) post_(locked() ? Event::screen_locked : Event::screen_unlocked);
}

void LogindSession::on_prepare_for_sleep(GDBusConnection*, const char*, const char*, const char*,
                                         const char*, GVariant* args, void* self) {
  // True arrives before sleeping and false after waking; any other argument shape is ignored.
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(b)"))) return;
  gboolean starting = FALSE;
  g_variant_get(args, "(b)", &starting);
  static_cast<LogindSession*>(self)->post_(starting ? Event::will_sleep : Event::did_wake);
}

void LogindSession::on_session_signal(GDBusProxy*, const char*, const char* signal, void*,
                                      void* self) {
  auto* session = static_cast<LogindSession*>(self);
  // Other session signals are ignored.
  if (g_strcmp0(signal, "Lock") == 0) session->set_lock_requested(true);
  if (g_strcmp0(signal, "Unlock") == 0) session->set_lock_requested(false);
}

void LogindSession::on_session_properties(GDBusProxy*, void* changed, char**, void* self) {
  auto* session = static_cast<LogindSession*>(self);
  auto* values = static_cast<GVariant*>(changed);
  gboolean flag = FALSE;
  // Posts only when Active differs from the kept value, so repeated notices with the same value
  // post nothing. Properties only named as invalidated are not looked up.
  if (g_variant_lookup(values, "Active", "b", &flag) &&
      static_cast<bool>(flag) != session->active_) {
    session->active_ = flag;
    session->post_(flag ? Event::session_become_active : Event::session_resign_active);
  }
  if (g_variant_lookup(values, "LockedHint", "b", &flag)) session->set_locked_hint(flag);
}

}  // namespace orvane::system
