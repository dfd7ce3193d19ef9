// The card and the strip on a Wayland session: a headless weston with XWayland, GDK's backend
// chosen as the program chooses it, the GTK driver and the Linux system driver, with stand-ins
// for logind (python3-dbusmock, on the session bus standing in for the system bus) and for the
// StatusNotifier watcher. Where the windows stand is read from the X server, not from GTK.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/native/codes.h"
#include "desktop/native/native_access.h"
#include "desktop/native/native_drivers.h"
#include "desktop/native/ov.h"
#include "desktop/native/tests/headless_compositor.h"
#include "desktop/native/tests/stub_process.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/gtk/display_backend.h"
#include "platform/surface/gtk/gtk_driver.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"
#include "platform/system/linux/linux_driver.h"

// Last: Xlib defines macros (Bool, None, Status) that the headers above would trip over.
#include <X11/Xlib.h>

namespace orvane::native {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char logind_name[] = "org.freedesktop.login1";
// A wait for the compositor, the X server or the bus: the limit only ends a hang.
constexpr auto kWaitLimit = 60s;

bool spin_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  }
  return true;
}

bool call(GDBusConnection* bus, const char* path, const char* method, GVariant* args) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, logind_name, path, "org.freedesktop.DBus.Mock", method, args,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (error) {
    ADD_FAILURE() << method << ": " << error->message;
    g_error_free(error);
  }
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

struct Placed {
  int x, y, width, height;
  bool operator==(const Placed&) const = default;
};

// Where the X server has this process's windows that are on screen: root coordinates of the
// unmanaged ones, which the card and the strip are.
std::vector<Placed> placed_windows() {
  std::vector<Placed> placed;
  Display* x = XOpenDisplay(nullptr);
  if (!x) return placed;
  ::Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
          a.override_redirect) {
        placed.push_back({a.x, a.y, a.width, a.height});
      }
    }
  }
  if (children) XFree(children);
  XCloseDisplay(x);
  return placed;
}

bool placed_at(const surface::Rect& frame) {
  const Placed wanted{static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y),
                      static_cast<int>(frame.size.width), static_cast<int>(frame.size.height)};
  for (const Placed& p : placed_windows()) {
    if (p == wanted) return true;
  }
  return false;
}

std::string placed_text() {
  std::string text;
  for (const Placed& p : placed_windows()) {
    text += std::to_string(p.width) + "x" + std::to_string(p.height) + " at " +
            std::to_string(p.x) + "," + std::to_string(p.y) + "; ";
  }
  return text.empty() ? "none" : text;
}

class PlacementOnWayland : public ::testing::Test {
 protected:
  // One compositor for the process: GTK opens its display once.
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(ORVANE_WESTON)) return;
    compositor_ = new HeadlessCompositor;
    if (!compositor_->start(ORVANE_WESTON, failure_)) return;
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    surface::prefer_x11_on_wayland();
    gtk_ready_ = gtk_init_check(nullptr, nullptr);
  }
  static void TearDownTestSuite() { delete compositor_; }

  void SetUp() override {
    const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session) GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
    if (!std::filesystem::exists(ORVANE_DBUS_PYTHON)) GTEST_SKIP() << "no " ORVANE_DBUS_PYTHON;
    if (!compositor_) GTEST_SKIP() << "no weston (scripts/bootstrap installs it)";
    ASSERT_TRUE(failure_.empty()) << failure_;
    ASSERT_TRUE(gtk_ready_) << "GTK cannot reach the compositor";
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", session, TRUE);
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus_, nullptr);

    ASSERT_TRUE(watcher_.spawn({ORVANE_DBUS_PYTHON, ORVANE_WATCHER_SCRIPT}));
    ASSERT_EQ(watcher_.first_line(), "ready");
    ASSERT_TRUE(logind_.spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--template", "logind"}));
    ASSERT_TRUE(spin_until(
        [&] {
          return g_dbus_connection_call_sync(bus_, logind_name, "/org/freedesktop/login1",
                                             "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                             G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr,
                                             nullptr) != nullptr;
        },
        10s))
        << "the stand-in logind did not start";
    ASSERT_TRUE(call(bus_, "/org/freedesktop/login1", "AddSession",
                     g_variant_new("(ssusb)", "auto", "seat0", getuid(), "tester", TRUE)));

    install_native_drivers({surface::make_gtk_driver(), system::make_linux_driver(),
                            std::make_shared<secrets::MemoryStore>()});
    ov_init(nullptr, 0);
    ov_set_controls_enabled(true);
  }

  void TearDown() override {
    install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                            std::make_unique<system::HeadlessDriver>(),
                            std::make_shared<secrets::MemoryStore>()});
    if (bus_) g_object_unref(bus_);
  }

  static bool visible() { return ov_status() & NativeStatus::visible; }

  static inline HeadlessCompositor* compositor_ = nullptr;
  static inline std::string failure_;
  static inline bool gtk_ready_ = false;
  GDBusConnection* bus_ = nullptr;
  StubProcess watcher_;
  StubProcess logind_;
};

TEST_F(PlacementOnWayland, TheCardAndTheStripStandAtTheirScreenCoordinates) {
  ASSERT_TRUE(ov_show_image("card-1", "Fresh coffee, delivered", "#1A73E8", nullptr, true, false,
                            false, false, false));
  ASSERT_TRUE(spin_until(visible, kWaitLimit));
  const surface::Rect card = native_layer().panel()->frame();
  EXPECT_TRUE(spin_until([&] { return placed_at(card); }, kWaitLimit))
      << "the card's window on the X server: " << placed_text();

  // No panel reserves space on this screen, so the bar counts as one that hides itself: the slot
  // is unavailable, and only a preview strip shows, at the screen's top edge, at the right.
  EXPECT_FALSE(ov_status() & NativeStatus::menu_bar_available);
  ASSERT_TRUE(ov_show_image("strip-1", "Fresh coffee, delivered", "#2E7D32", nullptr, false, false,
                            false, false, true));
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  const surface::Rect strip{
      {static_cast<double>(screen.x + screen.width - 280), static_cast<double>(screen.y)},
      {280, 24}};
  EXPECT_TRUE(spin_until([&] { return placed_at(strip); }, kWaitLimit))
      << "the strip's window on the X server: " << placed_text();
  EXPECT_FALSE(visible()) << "a strip over a bar that hides itself proves no display";
}

TEST_F(PlacementOnWayland, TheIdleTimeIsLogindsNotXWaylands) {
  EXPECT_TRUE(ov_status() & NativeStatus::recently_active) << "the session is not idle";
  // Idle for ten minutes, by the session's hint; XWayland, started a moment ago, would count
  // only the moment since.
  GVariantBuilder dict;
  g_variant_builder_init(&dict, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&dict, "{sv}", "IdleHint", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&dict, "{sv}", "IdleSinceHint",
                        g_variant_new_uint64(g_get_real_time() - 600'000'000));
  ASSERT_TRUE(call(bus_, "/org/freedesktop/login1/session/auto", "UpdateProperties",
                   g_variant_new("(sa{sv})", "org.freedesktop.login1.Session", &dict)));
  EXPECT_TRUE(
      spin_until([] { return !(ov_status() & NativeStatus::recently_active); }, kWaitLimit));
}

}  // namespace
}  // namespace orvane::native
