/*
 * Runs placements on a real X display through the GTK surface driver and the Linux system driver.
 * It starts a watcher script and a dbusmock logind on the session bus, which the process is
 * pointed to as its system bus. SetUp skips the test when there is no display, no session bus or
 * no python interpreter. It then waits for the login1 name to gain an owner before adding an
 * active session for the current user. Signals collect in the file-scope vector. TearDown swaps in
 * headless drivers so the GTK windows go before the bus connection is released.
 */
#include "desktop/native/tests/placement_display_fixture.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/native/native_drivers.h"
#include "desktop/native/tests/top_panel.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/gtk/gtk_driver.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"
#include "platform/system/linux/linux_driver.h"

namespace orvane::native {

using Clock = std::chrono::steady_clock;

std::vector<std::uint32_t> signals;

// Runs the main loop until the condition holds or the time is up; gives the condition.
bool spin_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  // The condition is checked before the deadline, so a condition that already holds returns true
  // even with a zero limit.
  auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    // Drains every pending main-loop event without blocking, then sleeps 10 ms so the wait does
    // not spin the CPU.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  }
  return true;
}

namespace {

// Asks the bus daemon whether a name is owned; a failed call or a 2 s timeout counts as not owned.
bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

// Calls a method on dbusmock's control interface for the logind object. An error is recorded as a
// non-fatal test failure, and the result says only whether a reply came.
bool PlacementOnDisplay::mock_call(const char* method, GVariant* args) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
      method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (error) {
    ADD_FAILURE() << method << ": " << error->message;
    g_error_free(error);
  }
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

void PlacementOnDisplay::SetUp() {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset (run under xvfb-run)";
  const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!session) GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
  // ORVANE_DBUS_PYTHON is a string macro, spliced into the message literal below.
  if (!std::filesystem::exists(ORVANE_DBUS_PYTHON)) {
    GTEST_SKIP() << "no python3 with dbus-python at '" ORVANE_DBUS_PYTHON "'";
  }
  // The stand-in logind lives on the session bus, which serves as the system bus here.
  g_setenv("DBUS_SYSTEM_BUS_ADDRESS", session, TRUE);
  // Subclasses choose through the virtual accessibility_bus; NO_AT_BRIDGE=1 keeps GTK off the
  // accessibility bus.
  if (accessibility_bus()) {
    g_unsetenv("NO_AT_BRIDGE");
  } else {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
  }
  // reserve_top_panel runs with panel_height before GTK opens the display.
  reserve_top_panel(panel_height);
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "GTK cannot open the display";
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus_, nullptr);

  ASSERT_TRUE(watcher_.spawn({ORVANE_DBUS_PYTHON, ORVANE_WATCHER_SCRIPT}));
  // The watcher prints "ready" once it serves; waiting for that line avoids racing the tray
  // registration.
  ASSERT_EQ(watcher_.first_line(), "ready");
  ASSERT_TRUE(logind_.spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--template", "logind"}));
  ASSERT_TRUE(
      spin_until([&] { return name_has_owner(bus_, "org.freedesktop.login1"); }, kWaitLimit))
      << "the stand-in logind did not start";
  // The arguments follow "(ssusb)": session id "auto", seat "seat0", this process's uid, user name
  // "tester", and active set to TRUE.
  ASSERT_TRUE(
      mock_call("AddSession", g_variant_new("(ssusb)", "auto", "seat0", getuid(), "tester", TRUE)));

  install_native_drivers({surface::make_gtk_driver(), system::make_linux_driver(),
                          std::make_shared<secrets::MemoryStore>()});
  // Cleared before ov_init, so the vector holds only this test's signals.
  signals.clear();
  ov_init(nullptr, 0);
  // The lambda captures nothing, so it converts to the plain function pointer that ov_set_signal
  // takes.
  ov_set_signal([](std::uint32_t signal) { signals.push_back(signal); });
  ov_set_controls_enabled(true);
}

void PlacementOnDisplay::TearDown() {
  // Drops the GTK layer (its windows and item) before the stand-ins go.
  install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                          std::make_unique<system::HeadlessDriver>(),
                          std::make_shared<secrets::MemoryStore>()});
  // bus_ stays null when SetUp skipped before connecting.
  if (bus_) g_object_unref(bus_);
}

}  // namespace orvane::native
