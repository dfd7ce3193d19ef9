// The status item through the GTK driver, as a desktop's tray sees it: a StatusNotifierItem
// registered with the watcher, carrying the controls menu over D-Bus.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "desktop/native/codes.h"
#include "desktop/native/native_drivers.h"
#include "desktop/native/ov.h"
#include "desktop/native/tests/stub_process.h"
#include "platform/secrets/memory_store.h"
#include "platform/surface/gtk/gtk_driver.h"
#include "platform/surface/headless_driver.h"
#include "platform/system/headless_driver.h"

namespace orvane::native {
namespace {

using Clock = std::chrono::steady_clock;

// A D-Bus call answered while this thread's main loop keeps running, so calls to the items
// this process serves itself are answered too.
GVariant* call(GDBusConnection* bus, const std::string& name, const std::string& path,
               const char* interface, const char* method, GVariant* args) {
  struct Reply {
    GVariant* value = nullptr;
    bool done = false;
  } reply;
  g_dbus_connection_call(
      bus, name.c_str(), path.c_str(), interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        r->done = true;
      },
      &reply);
  while (!reply.done) g_main_context_iteration(nullptr, TRUE);
  return reply.value;
}

GVariant* property(GDBusConnection* bus, const std::string& name, const std::string& path,
                   const char* interface, const char* property_name) {
  GVariant* reply = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", interface, property_name));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::string string_property(GDBusConnection* bus, const std::string& name, const std::string& path,
                            const char* property_name) {
  GVariant* value = property(bus, name, path, "org.kde.StatusNotifierItem", property_name);
  if (!value) return "<none>";
  std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                             g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                         ? g_variant_get_string(value, nullptr)
                         : "<not a string>";
  g_variant_unref(value);
  return text;
}

struct MenuEntry {
  std::int32_t id;
  std::string label;
  std::string type;
  bool enabled;
};

// The top level of a dbusmenu layout.
std::vector<MenuEntry> menu_entries(GDBusConnection* bus, const std::string& name,
                                    const std::string& path) {
  const char* wanted[] = {"label", "type", "enabled", nullptr};
  GVariant* reply = call(bus, name, path, "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii^as)", 0, -1, wanted));
  std::vector<MenuEntry> entries;
  if (!reply) return entries;
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuEntry entry{0, "", "standard", true};
    GVariant* props = g_variant_get_child_value(child, 1);
    g_variant_get_child(child, 0, "i", &entry.id);
    const char* text = nullptr;
    if (g_variant_lookup(props, "label", "&s", &text)) entry.label = text;
    if (g_variant_lookup(props, "type", "&s", &text)) entry.type = text;
    gboolean enabled = TRUE;
    if (g_variant_lookup(props, "enabled", "b", &enabled)) entry.enabled = enabled;
    entries.push_back(entry);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return entries;
}

// The first item the watcher recorded ("bus-name/object/path"), waiting up to 10 s.
std::string registered_item(GDBusConnection* bus) {
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    GVariant* items = property(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                               "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems");
    std::string first;
    if (items && g_variant_n_children(items) > 0) {
      const char* text = nullptr;
      g_variant_get_child(items, 0, "&s", &text);
      first = text;
    }
    if (items) g_variant_unref(items);
    if (!first.empty()) return first;
    // Lets the item library finish its own start-up calls.
    auto pause_until = Clock::now() + std::chrono::milliseconds(50);
    while (Clock::now() < pause_until) g_main_context_iteration(nullptr, FALSE);
  }
  return {};
}

std::vector<std::uint8_t> icon_png() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 22, 22);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

bool watcher_present(GDBusConnection* bus) {
  GVariant* reply =
      call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
           "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"));
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  return owned;
}

// The GTK layer on a display and a session bus, with the stand-in watcher started when the test
// asks for it.
class StatusItemOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset (run under xvfb-run)";
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) GTEST_SKIP() << "no session bus is reachable (run inside dbus-run-session)";
    // Without the accessibility bus, whose start-up races with other display tests.
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    if (!gtk_init_check(nullptr, nullptr)) {
      GTEST_SKIP() << "GTK cannot open the display " << g_getenv("DISPLAY");
    }
    if (!std::filesystem::exists(ORVANE_DBUS_PYTHON)) {
      GTEST_SKIP() << "no python3 with dbus-python at '" ORVANE_DBUS_PYTHON "'";
    }
    install_native_drivers({surface::make_gtk_driver(), std::make_unique<system::HeadlessDriver>(),
                            std::make_shared<secrets::MemoryStore>()});
  }

  void TearDown() override {
    if (!bus_) return;
    // Drops the GTK layer (and its item) before the bus goes.
    install_native_drivers({std::make_unique<surface::HeadlessDriver>(),
                            std::make_unique<system::HeadlessDriver>(),
                            std::make_shared<secrets::MemoryStore>()});
    g_object_unref(bus_);
  }

  void start_watcher() {
    ASSERT_TRUE(watcher_.spawn({ORVANE_DBUS_PYTHON, ORVANE_WATCHER_SCRIPT}));
    ASSERT_EQ(watcher_.first_line(), "ready")
        << "the stand-in StatusNotifier watcher did not start";
  }

  void init() {
    std::vector<std::uint8_t> icon = icon_png();
    ov_init(icon.data(), icon.size());
  }

  // The registered item's menu path, as "name" and "path"; empty when none registered.
  std::pair<std::string, std::string> item() {
    std::string item = registered_item(bus_);
    if (item.empty()) return {};
    return {item.substr(0, item.find('/')), item.substr(item.find('/'))};
  }

  GDBusConnection* bus_ = nullptr;
  StubProcess watcher_;
};

TEST_F(StatusItemOnDisplay, InitRegistersTheItemWithItsControlsMenu) {
  start_watcher();
  init();

  auto [name, path] = item();
  ASSERT_FALSE(name.empty()) << "the watcher saw no status item register";

  EXPECT_EQ(string_property(bus_, name, path, "Id"), "orvane");
  EXPECT_EQ(string_property(bus_, name, path, "Status"), "Active");
  EXPECT_EQ(string_property(bus_, name, path, "Title"), "orvane — Ready");
  // What a screen reader names the item.
  EXPECT_EQ(string_property(bus_, name, path, "IconAccessibleDesc"), "orvane controls");
  std::string icon_name = string_property(bus_, name, path, "IconName");
  std::string theme_path = string_property(bus_, name, path, "IconThemePath");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(theme_path) / (icon_name + ".png")))
      << theme_path << " / " << icon_name;

  std::string menu_path = string_property(bus_, name, path, "Menu");
  std::vector<MenuEntry> entries = menu_entries(bus_, name, menu_path);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].label, "Open orvane");
  EXPECT_EQ(entries[1].label, "Pause ads");
  EXPECT_FALSE(entries[1].enabled);
  EXPECT_EQ(entries[2].type, "separator");
  EXPECT_EQ(entries[3].label, "Quit");

  // Retitling reaches the tray; a click from the tray reaches the layer.
  ov_set_controls_enabled(false);
  entries = menu_entries(bus_, name, menu_path);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].label, "Resume ads");
  EXPECT_TRUE(entries[1].enabled);
  GVariant* clicked =
      call(bus_, name, menu_path, "com.canonical.dbusmenu", "Event",
           g_variant_new("(isvu)", entries[3].id, "clicked", g_variant_new_string(""), 0u));
  ASSERT_NE(clicked, nullptr);
  g_variant_unref(clicked);
  auto deadline = Clock::now() + std::chrono::seconds(5);
  std::uint32_t action = 0;
  while (action == 0 && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    action = ov_take_control_action();
  }
  EXPECT_EQ(action, static_cast<std::uint32_t>(ControlAction::quit));
}

// The tray appears while delivery runs: the engine shows a strip at once. The strip takes its
// clicks in a window of its own, so the tray still offers the controls, and the icon, beside it.
TEST_F(StatusItemOnDisplay, ATrayThatAppearsBesideAStripGetsTheWholeMenu) {
  auto gone = Clock::now() + std::chrono::seconds(5);
  while (watcher_present(bus_) && Clock::now() < gone) g_main_context_iteration(nullptr, FALSE);
  ASSERT_FALSE(watcher_present(bus_)) << "an earlier watcher still owns its name";
  init();
  ov_set_controls_enabled(true);

  start_watcher();
  ASSERT_TRUE(ov_show("placement-1", "Fresh bread", "#33251f", nullptr, 0, false, false, false,
                      false, true));
  auto [name, path] = item();
  ASSERT_FALSE(name.empty()) << "the item did not register with the watcher that appeared";
  std::string menu_path = string_property(bus_, name, path, "Menu");
  std::vector<MenuEntry> entries = menu_entries(bus_, name, menu_path);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].label, "Open orvane");
  EXPECT_EQ(entries[1].label, "Pause ads");
  EXPECT_EQ(entries[3].label, "Quit");
  // The strip stands beside the item, which the tray draws from its icon.
  std::string icon_name = string_property(bus_, name, path, "IconName");
  std::string theme_path = string_property(bus_, name, path, "IconThemePath");
  EXPECT_FALSE(icon_name.empty()) << "the tray draws nothing beside the strip";
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(theme_path) / (icon_name + ".png")))
      << theme_path << " / " << icon_name;

  // Hidden again, the item keeps the same menu, retitled as the controls change.
  ov_set_controls_enabled(false);
  ov_hide();
  entries = menu_entries(bus_, name, menu_path);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].label, "Resume ads");
}

}  // namespace
}  // namespace orvane::native
