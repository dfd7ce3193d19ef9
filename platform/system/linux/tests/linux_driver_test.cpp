// The Linux system driver against stand-ins for logind and NetworkManager (python3-dbusmock, on
// the session bus standing in for the system bus) and for the desktop's screensaver and idle
// monitor.

#include "platform/system/linux/linux_driver.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/linux/tests/bus_stand_in.h"

namespace orvane::system {
namespace {

using namespace std::chrono_literals;

constexpr char logind_name[] = "org.freedesktop.login1";
constexpr char session_path[] = "/org/freedesktop/login1/session/auto";
constexpr char session_interface[] = "org.freedesktop.login1.Session";
constexpr char network_manager_name[] = "org.freedesktop.NetworkManager";

class LinuxDriverOnBus : public ::testing::Test {
 public:
  void SetUp() override {
    const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session) GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
    if (!std::filesystem::exists(ORVANE_DBUS_PYTHON)) GTEST_SKIP() << "no " ORVANE_DBUS_PYTHON;
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", session, TRUE);
    g_unsetenv("WAYLAND_DISPLAY");  // an X11 session, or none, unless a test says otherwise
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus_, nullptr);
    if (logind_at_start()) start_logind();
    ASSERT_TRUE(start_screensaver());
    // Before the first driver: GIO chooses its network monitor once, and NetworkManager's only
    // when NetworkManager is on the bus.
    ASSERT_TRUE(
        network_.spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--template", "networkmanager"}));
    ASSERT_TRUE(spin_until([&] { return name_has_owner(bus_, network_manager_name); }, 10s));
  }

  virtual bool logind_at_start() const { return true; }

  // The stand-in logind with the caller's session, there from the moment its name is; the
  // parameters as logind_with_session.py takes them.
  void start_logind(const char* parameters = "{}") {
    ASSERT_TRUE(logind_.emplace().spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--template",
                                         ORVANE_LOGIND_TEMPLATE, "--parameters", parameters}));
    ASSERT_TRUE(spin_until([&] { return name_has_owner(bus_, logind_name); }, 10s));
  }
  // GNOME's screensaver stand-in, inactive.
  bool start_screensaver() {
    return screensaver_.emplace().spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--session",
                                         "--template", "gnome_screensaver"}) &&
           spin_until([&] { return name_has_owner(bus_, "org.gnome.ScreenSaver"); }, 10s);
  }
  // Stops a stand-in, as a crash would, until its name is gone.
  bool stop(std::optional<StandIn>& stand_in, const char* name) {
    stand_in.reset();
    return spin_until([&] { return !name_has_owner(bus_, name); }, 10s);
  }

  void TearDown() override {
    driver_.reset();
    if (bus_) g_object_unref(bus_);
  }

  // The driver, made once the stand-ins are as the test wants them at its start.
  Driver& driver() {
    driver_ = make_linux_driver();
    driver_->observe([this](Event event) { events_.push_back(event); });
    return *driver_;
  }

  bool call(const char* name, const char* path, const char* interface, const char* method,
            GVariant* args = nullptr) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus_, name, path, interface, method, args, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) {
      ADD_FAILURE() << method << ": " << error->message;
      g_error_free(error);
    }
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
  }
  bool session(const char* method, GVariant* args = nullptr) {
    return call(logind_name, session_path, session_interface, method, args);
  }
  bool set_screensaver(bool active) {
    return call("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                "SetActive", g_variant_new("(b)", active));
  }
  bool prepare_for_sleep(bool starting) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&args, "v", g_variant_new_boolean(starting));
    return call(
        logind_name, "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "EmitSignal",
        g_variant_new("(sssav)", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", &args));
  }
  // The events, once `count` have come and 300 ms more have passed, in which an extra one
  // would come too. The stand-ins are other processes: the limit only ends a hang.
  std::vector<Event> events_after(std::size_t count) {
    EXPECT_TRUE(spin_until([&] { return events_.size() >= count; }, 60s))
        << events_.size() << " of " << count << " events";
    spin_for(300ms);
    return std::exchange(events_, {});
  }
  // The next events, once at least one came (none after a generous limit).
  std::vector<Event> next_events() {
    spin_until([&] { return !events_.empty(); }, 10s);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return std::exchange(events_, {});
  }

  GDBusConnection* bus_ = nullptr;
  std::optional<StandIn> logind_;
  std::optional<StandIn> screensaver_;
  StandIn network_;
  std::unique_ptr<Driver> driver_;
  std::vector<Event> events_;
};

// Sets properties of the stand-in session and announces them as logind does.
GVariant* session_properties(const std::vector<std::pair<const char*, bool>>& values) {
  GVariantBuilder dict;
  g_variant_builder_init(&dict, G_VARIANT_TYPE("a{sv}"));
  for (auto [name, value] : values) {
    g_variant_builder_add(&dict, "{sv}", name, g_variant_new_boolean(value));
  }
  return g_variant_new("(sa{sv})", session_interface, &dict);
}

TEST_F(LinuxDriverOnBus, LogindsAnnouncementsBecomeEventsAndTheSessionSample) {
  struct Step {
    const char* name;
    std::function<bool(LinuxDriverOnBus&)> act;
    std::vector<Event> events;
    bool usable;
  };
  auto logind_goes = [](LinuxDriverOnBus& t) { return t.stop(t.logind_, logind_name); };
  auto logind_comes = [](LinuxDriverOnBus& t) {
    t.start_logind();
    return !::testing::Test::HasFatalFailure();
  };
  auto update = [](std::vector<std::pair<const char*, bool>> values) {
    return [values](LinuxDriverOnBus& t) {
      return t.call(logind_name, session_path, "org.freedesktop.DBus.Mock", "UpdateProperties",
                    session_properties(values));
    };
  };
  const Step steps[] = {
      {"sleep",
       [](LinuxDriverOnBus& t) { return t.prepare_for_sleep(true); },
       {Event::will_sleep},
       true},
      {"wake",
       [](LinuxDriverOnBus& t) { return t.prepare_for_sleep(false); },
       {Event::did_wake},
       true},
      {"Lock",
       [](LinuxDriverOnBus& t) { return t.session("Lock"); },
       {Event::screen_locked},
       false},
      {"Unlock",
       [](LinuxDriverOnBus& t) { return t.session("Unlock"); },
       {Event::screen_unlocked},
       true},
      {"LockedHint rises", update({{"LockedHint", true}}), {Event::screen_locked}, false},
      {"Lock while the hint holds",
       [](LinuxDriverOnBus& t) { return t.session("Lock"); },
       {},
       false},
      {"LockedHint falls: ends the Lock too",
       update({{"LockedHint", false}}),
       {Event::screen_unlocked},
       true},
      {"session resigns", update({{"Active", false}}), {Event::session_resign_active}, false},
      {"session active again", update({{"Active", true}}), {Event::session_become_active}, true},
      {"logind goes: the session found at start goes with it",
       logind_goes,
       {Event::session_resign_active},
       false},
      {"logind comes back", logind_comes, {Event::session_become_active}, true},
      {"Lock",
       [](LinuxDriverOnBus& t) { return t.session("Lock"); },
       {Event::screen_locked},
       false},
      // A locker that keeps no hint and owns no screensaver name tells of its end only by
      // Unlock.
      {"logind restarts: the Lock holds",
       [&](LinuxDriverOnBus& t) { return logind_goes(t) && logind_comes(t); },
       {Event::session_become_active},
       false},
      {"Unlock from the new logind",
       [](LinuxDriverOnBus& t) { return t.session("Unlock"); },
       {Event::screen_unlocked},
       true},
  };

  // Locked at start, by the hint alone.
  ASSERT_TRUE(session("SetLockedHint", g_variant_new("(b)", TRUE)));
  Driver& system = driver();
  EXPECT_FALSE(system.session_screen_usable()) << "LockedHint at start";
  ASSERT_TRUE(session("SetLockedHint", g_variant_new("(b)", FALSE)));
  EXPECT_EQ(events_after(1), std::vector<Event>{Event::screen_unlocked});
  ASSERT_TRUE(system.session_screen_usable());

  for (const Step& step : steps) {
    ASSERT_TRUE(step.act(*this)) << step.name;
    EXPECT_EQ(events_after(step.events.size()), step.events) << step.name;
    EXPECT_EQ(system.session_screen_usable(), step.usable) << step.name;
  }
}

TEST_F(LinuxDriverOnBus, ALockWithoutLockedHintEndsWhenTheScreensaverGoes) {
  Driver& system = driver();
  ASSERT_TRUE(system.session_screen_usable());

  ASSERT_TRUE(session("Lock"));
  EXPECT_EQ(events_after(1), std::vector<Event>{Event::screen_locked});
  EXPECT_FALSE(system.session_screen_usable());

  ASSERT_TRUE(prepare_for_sleep(false));
  EXPECT_EQ(events_after(1), std::vector<Event>{Event::did_wake});
  EXPECT_FALSE(system.session_screen_usable()) << "waking alone ends no lock";

  ASSERT_TRUE(set_screensaver(true));
  events_after(0);
  EXPECT_FALSE(system.session_screen_usable());
  ASSERT_TRUE(set_screensaver(false));
  EXPECT_TRUE(
      spin_until([&] { return std::ranges::count(events_, Event::screen_unlocked) > 0; }, 60s));
  EXPECT_TRUE(system.session_screen_usable()) << "the locker is gone";
}

TEST_F(LinuxDriverOnBus, TheScreensaverPutsTheScreensToSleepAndWakesThem) {
  Driver& system = driver();
  ASSERT_TRUE(set_screensaver(true));
  EXPECT_EQ(events_after(1), std::vector<Event>{Event::screens_did_sleep});
  ASSERT_TRUE(set_screensaver(false));
  EXPECT_EQ(events_after(1), std::vector<Event>{Event::screens_did_wake});
  EXPECT_TRUE(system.session_screen_usable());
}

// A screensaver that crashes while active, and the one that replaces it.
TEST_F(LinuxDriverOnBus, AScreensaverThatGoesAwayWhileActiveWakesTheScreens) {
  Driver& system = driver();
  ASSERT_TRUE(set_screensaver(true));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::screens_did_sleep});
  EXPECT_FALSE(system.session_screen_usable());

  ASSERT_TRUE(stop(screensaver_, "org.gnome.ScreenSaver"));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::screens_did_wake});
  EXPECT_TRUE(system.session_screen_usable()) << "usable again without a suspend";

  // The replacement starts inactive (nothing to tell) and is followed from then on.
  ASSERT_TRUE(start_screensaver());
  ASSERT_TRUE(set_screensaver(true));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::screens_did_sleep});
  ASSERT_TRUE(set_screensaver(false));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::screens_did_wake});
  EXPECT_TRUE(system.session_screen_usable());
}

// On GNOME the two names are answered by two processes: each keeps its own state, and the
// screensaver is active while either is.
TEST_F(LinuxDriverOnBus, EachScreensaverNameKeepsItsOwnState) {
  constexpr char freedesktop_name[] = "org.freedesktop.ScreenSaver";
  Driver& system = driver();
  std::optional<StandIn> freedesktop;
  ASSERT_TRUE(freedesktop.emplace().spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--session",
                                           "--template", ORVANE_SCREENSAVER_TEMPLATE,
                                           "--parameters", R"({"active": true})"}));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::screens_did_sleep})
      << "read when the name appeared";
  EXPECT_FALSE(system.session_screen_usable());

  // GNOME's turns active too, then the other one goes: still active, nothing to tell; the
  // first event after that is GNOME's own end.
  ASSERT_TRUE(set_screensaver(true));
  ASSERT_TRUE(stop(freedesktop, freedesktop_name));
  ASSERT_TRUE(set_screensaver(false));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::screens_did_wake});
  EXPECT_TRUE(system.session_screen_usable());
}

TEST_F(LinuxDriverOnBus, TheNetworkPathFollowsNetworkManagersState) {
  struct Step {
    const char* name;
    std::uint32_t state;  // NMState
    std::vector<bool> reports;
  };
  const Step steps[] = {
      {"disconnected", 20, {false}},
      {"connected globally", 70, {true}},
      {"connected to the local network alone", 50, {false}},
      {"connected to the site", 60, {true}},
      {"asleep", 10, {false}},
  };
  Driver& system = driver();
  std::vector<bool> reports;
  system.observe_network_path([&](bool satisfied) { reports.push_back(satisfied); });
  // The reports, once `count` have come and 300 ms more have passed, as in events_after().
  auto reports_after = [&](std::size_t count) {
    EXPECT_TRUE(spin_until([&] { return reports.size() >= count; }, 60s));
    spin_for(300ms);
    return std::exchange(reports, {});
  };
  EXPECT_EQ(reports_after(1), std::vector<bool>{true}) << "the path at start";
  for (const Step& step : steps) {
    ASSERT_TRUE(call(network_manager_name, "/org/freedesktop/NetworkManager",
                     "org.freedesktop.DBus.Mock", "SetGlobalConnectionState",
                     g_variant_new("(u)", step.state)))
        << step.name;
    EXPECT_EQ(reports_after(step.reports.size()), step.reports) << step.name;
  }
}

// A stand-in for GNOME's idle monitor, and the milliseconds since the last input it answers.
bool start_idle_monitor(StandIn& monitor, GDBusConnection* bus) {
  constexpr char name[] = "org.gnome.Mutter.IdleMonitor";
  return monitor.spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--session", name,
                        "/org/gnome/Mutter/IdleMonitor/Core", name}) &&
         spin_until([&] { return name_has_owner(bus, name); }, 10s);
}
bool set_idle_time(LinuxDriverOnBus& t, std::uint64_t milliseconds) {
  std::string code = "ret = " + std::to_string(milliseconds);
  return t.call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                "org.freedesktop.DBus.Mock", "AddMethod",
                g_variant_new("(sssss)", "", "GetIdletime", "", "t", code.c_str()));
}

TEST_F(LinuxDriverOnBus, OnWaylandTheIdleTimeComesFromTheIdleMonitorElseFromLogind) {
  g_setenv("WAYLAND_DISPLAY", "wayland-test", TRUE);
  const std::int64_t idle_since = g_get_real_time() - 600'000'000;  // ten minutes ago
  auto set_idle_hint = [idle_since](bool idle) {
    return [idle, idle_since](LinuxDriverOnBus& t) {
      GVariantBuilder dict;
      g_variant_builder_init(&dict, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&dict, "{sv}", "IdleHint", g_variant_new_boolean(idle));
      g_variant_builder_add(&dict, "{sv}", "IdleSinceHint",
                            g_variant_new_uint64(static_cast<std::uint64_t>(idle_since)));
      return t.call(logind_name, session_path, "org.freedesktop.DBus.Mock", "UpdateProperties",
                    g_variant_new("(sa{sv})", session_interface, &dict));
    };
  };
  std::optional<StandIn> monitor;
  struct Step {
    const char* name;
    std::function<bool(LinuxDriverOnBus&)> act;
    std::optional<double> seconds;  // none: the time since the idle hint rose
  };
  const Step steps[] = {
      {"logind: the session is not idle", set_idle_hint(false), 0},
      {"logind: idle for ten minutes", set_idle_hint(true), std::nullopt},
      {"the idle monitor comes",
       [&](LinuxDriverOnBus& t) {
         return start_idle_monitor(monitor.emplace(), t.bus_) && set_idle_time(t, 4200);
       },
       4.2},
      {"the idle monitor's count rises",
       [](LinuxDriverOnBus& t) { return set_idle_time(t, 130000); }, 130},
      {"input resets it", [](LinuxDriverOnBus& t) { return set_idle_time(t, 20); }, 0.02},
      {"the idle monitor leaves: logind again",
       [&](LinuxDriverOnBus& t) {
         monitor.reset();
         return spin_until([&] { return !name_has_owner(t.bus_, "org.gnome.Mutter.IdleMonitor"); },
                           10s);
       },
       std::nullopt},
  };
  Driver& system = driver();
  for (const Step& step : steps) {
    ASSERT_TRUE(step.act(*this)) << step.name;
    double seconds = 0, expected = 0;
    // Until the changed properties reach the driver.
    EXPECT_TRUE(spin_until(
        [&] {
          seconds = system.seconds_since_last_input();
          expected = step.seconds.value_or((g_get_real_time() - idle_since) / 1e6);
          return std::abs(seconds - expected) < 0.5;
        },
        3s))
        << step.name << ": " << seconds << " s, not " << expected;
  }
}

TEST_F(LinuxDriverOnBus, TheIdleTimeRisesUntilInputResetsIt) {
  if (!g_getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) {
    GTEST_SKIP() << "no display (run under xvfb-run)";
  }
  Driver& system = driver();
  double first = system.seconds_since_last_input();
  ASSERT_GE(first, 0) << "the X server answers";
  spin_for(300ms);
  double later = system.seconds_since_last_input();
  EXPECT_GE(later - first, 0.25) << "rising with the time without input";

  StandIn input;  // a pointer move from outside the process, as the X server counts input
  ASSERT_TRUE(input.spawn({ORVANE_XDOTOOL, "mousemove_relative", "--", "5", "5"}));
  input.first_line();  // ends when it exits
  EXPECT_TRUE(spin_until([&] { return system.seconds_since_last_input() < later; }, 3s))
      << "reset by the input";
}

// A locked session reads the idle time twice a second: once no input came for a while, the
// X server's alarm has told it, and a read sends nothing to the server.
TEST_F(LinuxDriverOnBus, WithoutInputTheIdleTimeIsKnownWithoutAskingTheServer) {
  if (!g_getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) {
    GTEST_SKIP() << "no display (run under xvfb-run)";
  }
  Driver& system = driver();
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  double seconds = 0;
  auto read_unasked = [&] {
    const unsigned long next = XNextRequest(x);
    seconds = system.seconds_since_last_input();
    return XNextRequest(x) == next;
  };
  ASSERT_TRUE(spin_until([&] { return read_unasked() && seconds >= 1; }, 5s))
      << "still asking the server after " << seconds << " s without input";
  const double first = seconds;
  spin_for(300ms);
  EXPECT_TRUE(read_unasked());
  EXPECT_GE(seconds - first, 0.25) << "rising with the time without input";

  StandIn input;
  ASSERT_TRUE(input.spawn({ORVANE_XDOTOOL, "mousemove_relative", "--", "5", "5"}));
  input.first_line();
  EXPECT_TRUE(spin_until([&] { return system.seconds_since_last_input() < 1; }, 3s))
      << "reset by the input";
}

// A login manager that is not on the bus when the program starts, or that restarts.
class LinuxDriverWithoutLogindAtStart : public LinuxDriverOnBus {
 protected:
  bool logind_at_start() const override { return false; }
};

TEST_F(LinuxDriverWithoutLogindAtStart, TheSessionIsFoundWhenLogindComesAndLostWhenItGoes) {
  Driver& system = driver();
  EXPECT_FALSE(system.session_screen_usable()) << "no session yet";

  start_logind();
  EXPECT_EQ(next_events(), std::vector<Event>{Event::session_become_active});
  EXPECT_TRUE(system.session_screen_usable()) << "found without a restart";

  ASSERT_TRUE(stop(logind_, logind_name));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::session_resign_active});
  EXPECT_FALSE(system.session_screen_usable());

  start_logind();
  EXPECT_EQ(next_events(), std::vector<Event>{Event::session_become_active});
  ASSERT_TRUE(session("Lock"));
  EXPECT_EQ(next_events(), std::vector<Event>{Event::screen_locked}) << "the new one is followed";
  EXPECT_FALSE(system.session_screen_usable());
}

// A login manager still starting: its name is there, its answer to the session lookup comes
// only after the lookup's limit. The session is asked for again, without a wait on the main
// loop meanwhile, and found.
TEST_F(LinuxDriverWithoutLogindAtStart, ASessionLookupAnsweredLateIsAskedAgain) {
  Driver& system = driver();
  const auto appeared = std::chrono::steady_clock::now();
  start_logind(R"({"session_lookup_delay": 1.5})");
  std::chrono::steady_clock::duration longest_wait{};
  ASSERT_TRUE(spin_until(
      [&] {
        const auto before = std::chrono::steady_clock::now();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        longest_wait = std::max(longest_wait, std::chrono::steady_clock::now() - before);
        return !events_.empty();
      },
      10s))
      << "not found after " << (std::chrono::steady_clock::now() - appeared) / 1ms << " ms";
  EXPECT_EQ(next_events(), std::vector<Event>{Event::session_become_active});
  EXPECT_TRUE(system.session_screen_usable());
  EXPECT_LT(longest_wait, 900ms) << "the main loop waited for the answer (a second)";
}

}  // namespace
}  // namespace orvane::system
