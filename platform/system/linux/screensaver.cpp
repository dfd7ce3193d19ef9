#include "platform/system/linux/screensaver.h"

#include <gio/gio.h>

#include <iterator>
#include <optional>
#include <utility>

namespace orvane::system {
namespace {

struct Service {
  const char* name;
  const char* path;
};
// The name every screensaver answers on, then GNOME's own.
constexpr Service services[] = {{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                                {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}};
// Start-up waits this long at most for a screensaver's answer.
constexpr int screensaver_call_timeout_ms = 1000;

// Whether the screensaver behind the service is active; none when it does not answer.
std::optional<bool> get_active(GDBusConnection* bus, const Service& service) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, service.name, service.path, service.name, "GetActive", nullptr, G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, screensaver_call_timeout_ms, nullptr, nullptr);
  if (!reply) return std::nullopt;
  gboolean active = FALSE;
  g_variant_get(reply, "(b)", &active);
  g_variant_unref(reply);
  return active;
}

}  // namespace

ScreenSaver::ScreenSaver(std::function<void(bool)> changed) : changed_(std::move(changed)) {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  for (std::size_t i = 0; i < std::size(services); ++i) {
    subscriptions_[i] = g_dbus_connection_signal_subscribe(
        bus_, services[i].name, services[i].name, "ActiveChanged", services[i].path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, reinterpret_cast<GDBusSignalCallback>(on_active_changed), this,
        nullptr);
  }
  for (const Service& service : services) {
    if (std::optional<bool> active = get_active(bus_, service)) {
      active_ = *active;
      break;
    }
  }
}

ScreenSaver::~ScreenSaver() {
  if (!bus_) return;
  for (unsigned id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, id);
  g_object_unref(bus_);
}

void ScreenSaver::on_active_changed(GDBusConnection*, const char*, const char*, const char*,
                                    const char*, GVariant* args, void* self) {
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(b)"))) return;
  auto* saver = static_cast<ScreenSaver*>(self);
  gboolean active = FALSE;
  g_variant_get(args, "(b)", &active);
  if (static_cast<bool>(active) == saver->active_) return;
  saver->active_ = active;
  saver->changed_(active);
}

}  // namespace orvane::system
