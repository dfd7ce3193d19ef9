#include "platform/system/linux/idle_monitor.h"

#include <gio/gio.h>

namespace orvane::system {
namespace {

constexpr char monitor_name[] = "org.gnome.Mutter.IdleMonitor";
// Read on the main thread whenever the status is: a compositor answers at once, one that hangs
// costs this much at most.
constexpr int idle_call_timeout_ms = 250;

}  // namespace

IdleMonitor::IdleMonitor() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}

IdleMonitor::~IdleMonitor() {
  if (bus_) g_object_unref(bus_);
}

std::optional<double> IdleMonitor::seconds() const {
  if (!bus_) return std::nullopt;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, monitor_name, "/org/gnome/Mutter/IdleMonitor/Core", monitor_name, "GetIdletime",
      nullptr, G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, idle_call_timeout_ms, nullptr,
      nullptr);
  if (!reply) return std::nullopt;
  guint64 milliseconds = 0;
  g_variant_get(reply, "(t)", &milliseconds);
  g_variant_unref(reply);
  return static_cast<double>(milliseconds) / 1000;
}

}  // namespace orvane::system
