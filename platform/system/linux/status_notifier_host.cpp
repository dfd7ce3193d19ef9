/*
 * Keeps whether a tray host is registered with the StatusNotifierWatcher on the session bus. When
 * the watcher appears, a name watch builds a proxy without waiting and reads
 * IsStatusNotifierHostRegistered from the proxy's cache; when it vanishes, the proxy and flag are
 * dropped. Host registration signals start a fresh Properties.Get, and its answer updates the
 * flag. One cancellable covers every pending call, so after the destructor cancels it their
 * callbacks return without reading the host.
 */
#include "platform/system/linux/status_notifier_host.h"

#include <gio/gio.h>

namespace orvane::system {
namespace {

constexpr char watcher_name[] = "org.kde.StatusNotifierWatcher";

}  // namespace

StatusNotifierHost::StatusNotifierHost() {
  cancellable_ = g_cancellable_new();
  watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                            reinterpret_cast<GBusNameAppearedCallback>(on_appeared),
                            reinterpret_cast<GBusNameVanishedCallback>(on_vanished), this, nullptr);
}

// Unwatching first means no new proxy build starts after the cancel.
StatusNotifierHost::~StatusNotifierHost() {
  g_bus_unwatch_name(watch_);
  g_cancellable_cancel(G_CANCELLABLE(cancellable_));
  g_object_unref(cancellable_);
  drop_watcher();
}

// registered_ is cleared too, so present() stays false until a new proxy reads the property.
void StatusNotifierHost::drop_watcher() {
  if (watcher_) {
    g_signal_handlers_disconnect_by_data(watcher_, this);
    g_object_unref(watcher_);
  }
  watcher_ = nullptr;
  registered_ = false;
}

void StatusNotifierHost::on_appeared(void*, const char*, const char*, void* self) {
  auto* host = static_cast<StatusNotifierHost*>(self);
  // Each appearance builds a new proxy; on_proxy drops any earlier one.
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr,
                           watcher_name, "/StatusNotifierWatcher", watcher_name,
                           G_CANCELLABLE(host->cancellable_),
                           reinterpret_cast<GAsyncReadyCallback>(on_proxy), host);
}

void StatusNotifierHost::on_vanished(void*, const char*, void* self) {
  static_cast<StatusNotifierHost*>(self)->drop_watcher();
}

void StatusNotifierHost::on_proxy(void*, void* result, void* self) {
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(static_cast<GAsyncResult*>(result), nullptr);
  if (!proxy) return;  // cancelled with its host, or the watcher went away
  auto* host = static_cast<StatusNotifierHost*>(self);
  // A failed build keeps the old state; a success replaces any earlier proxy. A property missing
  // from the cache leaves registered_ false as drop_watcher set it.
  host->drop_watcher();
  host->watcher_ = proxy;
  GVariant* value = g_dbus_proxy_get_cached_property(proxy, "IsStatusNotifierHostRegistered");
  if (value) {
    host->registered_ =
        g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
  }
  // Connected after the cache read, for the watcher's signals only.
  g_signal_connect(proxy, "g-signal", G_CALLBACK(on_signal), host);
}

void StatusNotifierHost::on_signal(GDBusProxy* proxy, const char*, const char* signal, void*,
                                   void* self) {
  if (g_strcmp0(signal, "StatusNotifierHostRegistered") != 0 &&
      g_strcmp0(signal, "StatusNotifierHostUnregistered") != 0) {
    return;
  }
  // The signals name no host: one of several trays leaving leaves the others, so the watcher
  // is asked again.
  auto* host = static_cast<StatusNotifierHost*>(self);
  g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), watcher_name, "/StatusNotifierWatcher",
                         "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         G_CANCELLABLE(host->cancellable_),
                         reinterpret_cast<GAsyncReadyCallback>(on_registered), host);
}

void StatusNotifierHost::on_registered(void* connection, void* result, void* self) {
  GVariant* reply = g_dbus_connection_call_finish(static_cast<GDBusConnection*>(connection),
                                                  static_cast<GAsyncResult*>(result), nullptr);
  if (!reply) return;  // cancelled with its host, or the watcher went away
  auto* host = static_cast<StatusNotifierHost*>(self);
  GVariant* value = nullptr;
  // The (v) form hands back its own reference to the inner value, hence its separate unref below.
  g_variant_get(reply, "(v)", &value);
  // A reply from a watcher that has gone since is no longer anyone's answer.
  if (host->watcher_) {
    host->registered_ =
        g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  }
  g_variant_unref(value);
  g_variant_unref(reply);
}

}  // namespace orvane::system
