// The instance lock, and the first instance's answer to a raise request on the session bus
// (run inside dbus-run-session; the bus case skips without one). A later start in another
// process is tested with the real program in desktop/shell.

#include "platform/shell/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

TEST(SingleInstance, OnlyOneHolderOfTheLockAtATime) {
  testing_support::TempDir dir;
  const auto lock = dir.path() / "instance.lock";
  const std::string id = "org.orvane.test.LockOnly";
  auto first = SingleInstance::claim(lock, id);
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);
  auto later = SingleInstance::claim(lock, id);
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(*later, nullptr);

  first->reset();
  auto after = SingleInstance::claim(lock, id);
  ASSERT_TRUE(after) << after.error();
  EXPECT_NE(*after, nullptr);
}

TEST(SingleInstance, AMissingFolderOrABadIdentifierIsAnError) {
  testing_support::TempDir dir;
  EXPECT_FALSE(SingleInstance::claim(dir.path() / "missing" / "instance.lock", "org.orvane.Test"));
  EXPECT_FALSE(SingleInstance::claim(dir.path() / "instance.lock", "not an identifier"));
}

TEST(SingleInstance, TheFirstInstanceIsRaisedOverTheSessionBus) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  testing_support::TempDir dir;
  auto first = SingleInstance::claim(dir.path() / "instance.lock", "org.orvane.test.Raise");
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);
  int raised = 0;
  (*first)->on_raise([&] { ++raised; });

  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  g_dbus_connection_call(bus, "org.orvane.test.Raise", "/org/orvane/test/Raise",
                         "org.freedesktop.Application", "Activate",
                         g_variant_new("(a{sv})", nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, nullptr, nullptr);
  bool timed_out = false;  // the limit only ends a hang
  const guint timer = g_timeout_add_seconds(
      60,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (raised == 0 && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  EXPECT_EQ(raised, 1);
  g_object_unref(bus);
}

}  // namespace
}  // namespace orvane::shell
