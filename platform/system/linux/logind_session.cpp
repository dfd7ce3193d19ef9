#include "platform/system/linux/logind_session.h"

#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <utility>

namespace orvane::system {
namespace {

constexpr char logind_name[] = "org.freedesktop.login1";
constexpr char session_interface[] = "org.freedesktop.login1.Session";
// Start-up waits this long at most for the login manager to name the session.
constexpr int logind_call_timeout_ms = 1000;

bool cached_bool(GDBusProxy* proxy, const char* name, bool fallback) {
  GVariant* value = g_dbus_proxy_get_cached_property(proxy, name);
  if (!value) return fallback;
  bool result =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ? g_variant_get_boolean(value) : fallback;
  g_variant_unref(value);
  return result;
}

std::string cached_string(GDBusProxy* proxy, const char* name) {
  GVariant* value = g_dbus_proxy_get_cached_property(proxy, name);
  if (!value) return {};
  std::string result = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                           ? g_variant_get_string(value, nullptr)
                           : "";
  g_variant_unref(value);
  return result;
}

GDBusProxy* proxy(GDBusConnection* bus, const char* path, const char* interface) {
  return g_dbus_proxy_new_sync(bus, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, logind_name,
                               path, interface, nullptr, nullptr);
}

// The object path of the caller's session, or empty.
std::string own_session_path(GDBusProxy* manager) {
  GVariant* reply =
      g_dbus_proxy_call_sync(manager, "GetSession", g_variant_new("(s)", "auto"),
                             G_DBUS_CALL_FLAGS_NO_AUTO_START, logind_call_timeout_ms, nullptr, nullptr);
  if (!reply) return {};
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  std::string result = path ? path : "";
  g_variant_unref(reply);
  return result;
}

}  // namespace

LogindSession::LogindSession(std::function<void(Event)> post) : post_(std::move(post)) {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!bus_) return;
  resolve();
  watch_ = g_bus_watch_name_on_connection(
      bus_, logind_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
      reinterpret_cast<GBusNameAppearedCallback>(on_appeared),
      reinterpret_cast<GBusNameVanishedCallback>(on_vanished), this, nullptr);
}

LogindSession::~LogindSession() {
  if (watch_) g_bus_unwatch_name(watch_);
  drop();
  if (bus_) g_object_unref(bus_);
}

bool LogindSession::resolve() {
  manager_ = proxy(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager");
  if (!manager_) return false;
  g_signal_connect(manager_, "g-signal", G_CALLBACK(on_manager_signal), this);
  std::string path = own_session_path(manager_);
  if (!path.empty()) session_ = proxy(bus_, path.c_str(), session_interface);
  if (!session_) return false;
  g_signal_connect(session_, "g-signal", G_CALLBACK(on_session_signal), this);
  g_signal_connect(session_, "g-properties-changed", G_CALLBACK(on_session_properties), this);
  locked_hint_ = cached_bool(session_, "LockedHint", false);
  active_ = cached_bool(session_, "Active", false);
  return true;
}

void LogindSession::drop() {
  for (GDBusProxy** p : {&manager_, &session_}) {
    if (!*p) continue;
    g_signal_handlers_disconnect_by_data(*p, this);
    g_object_unref(*p);
    *p = nullptr;
  }
  lock_requested_ = false;
  locked_hint_ = false;
  active_ = false;
}

void LogindSession::on_appeared(GDBusConnection*, const char*, const char*, void* self) {
  auto* session = static_cast<LogindSession*>(self);
  if (session->session_) return;  // found at start
  session->drop();
  // The layer keeps the session's usability from the last event: this one has it sampled.
  if (session->resolve() && session->active_) session->post_(Event::session_become_active);
}

void LogindSession::on_vanished(GDBusConnection*, const char*, void* self) {
  auto* session = static_cast<LogindSession*>(self);
  if (!session->manager_) return;
  const bool was_usable = session->usable();
  session->drop();
  if (was_usable) session->post_(Event::session_resign_active);
}

bool LogindSession::usable() const {
  if (!session_) return false;
  if (!cached_bool(session_, "Active", false)) return false;
  std::string state = cached_string(session_, "State");
  if (state != "active" && state != "online") return false;
  return !locked();
}

std::optional<double> LogindSession::idle_seconds() const {
  if (!session_) return std::nullopt;
  if (!cached_bool(session_, "IdleHint", false)) return 0.0;
  GVariant* value = g_dbus_proxy_get_cached_property(session_, "IdleSinceHint");
  if (!value) return std::nullopt;
  std::optional<double> seconds;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
    // Microseconds of the wall clock; a clock set back since counts as no time.
    const double since = static_cast<double>(g_variant_get_uint64(value));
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
  if (!hint) lock_requested_ = false;
  update_locked(was_locked);
}

void LogindSession::update_locked(bool was_locked) {
  if (locked() != was_locked) post_(locked() ? Event::screen_locked : Event::screen_unlocked);
}

void LogindSession::on_manager_signal(GDBusProxy*, const char*, const char* signal, void* args,
                                      void* self) {
  auto* variant = static_cast<GVariant*>(args);
  if (g_strcmp0(signal, "PrepareForSleep") != 0 ||
      !g_variant_is_of_type(variant, G_VARIANT_TYPE("(b)"))) {
    return;
  }
  gboolean starting = FALSE;
  g_variant_get(variant, "(b)", &starting);
  static_cast<LogindSession*>(self)->post_(starting ? Event::will_sleep : Event::did_wake);
}

void LogindSession::on_session_signal(GDBusProxy*, const char*, const char* signal, void*,
                                      void* self) {
  auto* session = static_cast<LogindSession*>(self);
  if (g_strcmp0(signal, "Lock") == 0) session->set_lock_requested(true);
  if (g_strcmp0(signal, "Unlock") == 0) session->set_lock_requested(false);
}

void LogindSession::on_session_properties(GDBusProxy*, void* changed, char**, void* self) {
  auto* session = static_cast<LogindSession*>(self);
  auto* values = static_cast<GVariant*>(changed);
  gboolean flag = FALSE;
  if (g_variant_lookup(values, "Active", "b", &flag) &&
      static_cast<bool>(flag) != session->active_) {
    session->active_ = flag;
    session->post_(flag ? Event::session_become_active : Event::session_resign_active);
  }
  if (g_variant_lookup(values, "LockedHint", "b", &flag)) session->set_locked_hint(flag);
}

}  // namespace orvane::system
