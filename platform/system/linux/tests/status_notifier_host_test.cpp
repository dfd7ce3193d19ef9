// The tray's presence as the stand-in StatusNotifier watcher reports it, with trays coming and
// going on the session bus.

#include "platform/system/linux/status_notifier_host.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system/linux/tests/bus_stand_in.h"

namespace orvane::system {
namespace {

using namespace std::chrono_literals;

constexpr char watcher_name[] = "org.kde.StatusNotifierWatcher";

// A tray: its own connection to the session bus, registered with the watcher as a host.
GDBusConnection* register_tray(const char* name) {
  // A connection of its own, not the shared session one, so that closing it takes this tray off
  // the bus without touching the connection the host and the signal counter use.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      g_getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!connection) return nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(connection, watcher_name, "/StatusNotifierWatcher", watcher_name,
                                  "RegisterStatusNotifierHost", g_variant_new("(s)", name), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  // The reply is dropped whether or not the call succeeded; a failed registration shows only
  // later, as the host never turning present.
  if (reply) g_variant_unref(reply);
  return connection;
}

// Counts the watcher's "host unregistered" signals as this process's bus delivers them.
struct Unregistrations {
  explicit Unregistrations(GDBusConnection* connection)
      : bus(G_DBUS_CONNECTION(g_object_ref(connection))) {
    // The sender and interface are both the watcher's name, and any path matches; the callback
    // bumps count through its address, so count must stay put until the destructor unsubscribes.
    id = g_dbus_connection_signal_subscribe(
        bus, watcher_name, watcher_name, "StatusNotifierHostUnregistered", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
           gpointer count) { ++*static_cast<int*>(count); },
        &count, nullptr);
  }
  ~Unregistrations() {
    g_dbus_connection_signal_unsubscribe(bus, id);
    g_object_unref(bus);
  }
  GDBusConnection* bus;
  unsigned id = 0;
  int count = 0;
};

TEST(StatusNotifierHostOnBus, StaysPresentWhileAnyTrayRemains) {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (dbus-run-session)";
  if (!std::filesystem::exists(ORVANE_DBUS_PYTHON)) GTEST_SKIP() << "no " ORVANE_DBUS_PYTHON;
  StandIn watcher;
  ASSERT_TRUE(watcher.spawn({ORVANE_DBUS_PYTHON, ORVANE_WATCHER_SCRIPT, "--track-hosts"}));
  ASSERT_EQ(watcher.first_line(), "ready");
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // Subscribed before any tray registers, so the first departure cannot be missed.
  Unregistrations left(bus);

  StatusNotifierHost host;
  // Gives the host time to ask the watcher; with no host registered it must read absent.
  spin_for(300ms);
  EXPECT_FALSE(host.present()) << "no tray has registered";

  GDBusConnection* first = register_tray("org.kde.StatusNotifierHost-1");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(spin_until([&] { return host.present(); }, 5s)) << "the first tray";
  GDBusConnection* second = register_tray("org.kde.StatusNotifierHost-2");
  ASSERT_NE(second, nullptr);

  g_dbus_connection_close_sync(first, nullptr, nullptr);
  g_object_unref(first);
  // Waiting for the watcher's signal, not for the host, proves the first departure happened;
  // present() would stay true even if it had not.
  ASSERT_TRUE(spin_until([&] { return left.count == 1; }, 5s));
  spin_for(300ms);  // the host's own reading of the signal
  EXPECT_TRUE(host.present()) << "the second tray remains";

  g_dbus_connection_close_sync(second, nullptr, nullptr);
  g_object_unref(second);
  // Only once the last tray closes may present() turn false.
  EXPECT_TRUE(spin_until([&] { return !host.present(); }, 5s)) << "the last tray left";
  g_object_unref(bus);
}

}  // namespace
}  // namespace orvane::system
