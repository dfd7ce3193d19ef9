// The Linux driver in generated schedules of the login manager and the screensavers coming,
// going, restarting and changing, against stand-ins (python3-dbusmock) on a bus of this
// program's own; after every step the events it posted and its session sample are checked
// against a model of what it should tell.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/linux/linux_driver.h"
#include "platform/system/linux/tests/bus_stand_in.h"

namespace orvane::system {

// Prints an event by indexing names with the enum's integer value, so the array must list the
// names in Event's declaration order; rapidcheck finds this overload by argument-dependent lookup
// when it prints a failing schedule.
void showValue(Event event, std::ostream& os) {
  constexpr const char* names[] = {"will_sleep",
                                   "did_wake",
                                   "screens_did_sleep",
                                   "screens_did_wake",
                                   "session_resign_active",
                                   "session_become_active",
                                   "screen_locked",
                                   "screen_unlocked",
                                   "will_terminate"};
  os << names[static_cast<int>(event)];
}

namespace {

using namespace std::chrono_literals;

constexpr char logind_name[] = "org.freedesktop.login1";
constexpr char session_path[] = "/org/freedesktop/login1/session/auto";
constexpr char session_interface[] = "org.freedesktop.login1.Session";
// Past the driver's one-second limit for the session lookup.
constexpr double late_lookup_seconds = 1.5;

struct Saver {
  const char* label;
  const char* name;
  const char* path;
  std::vector<std::string> argv;
};
// An index into this array is also the index into Model::saver and World::savers_.
const std::array<Saver, 2> savers = {{
    {"freedesktop",
     "org.freedesktop.ScreenSaver",
     "/org/freedesktop/ScreenSaver",
     {ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--session", "--template",
      ORVANE_SCREENSAVER_TEMPLATE}},
    {"gnome",
     "org.gnome.ScreenSaver",
     "/org/gnome/ScreenSaver",
     {ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--session", "--template", "gnome_screensaver"}},
}};

// How the login manager answers the lookup of the caller's session.
enum class Lookup { prompt, late, unanswered };

void showValue(Lookup lookup, std::ostream& os) {
  os << (lookup == Lookup::prompt ? "prompt" : lookup == Lookup::late ? "late" : "unanswered");
}

// A dbus-daemon standing in for both the system and the session bus, started before anything
// connects, so that the stand-ins' names are this program's alone. Empty when it cannot start.
const std::string& private_bus() {
  // Static, so the daemon and the bus it serves outlive every schedule. The lambda below runs
  // once, so the environment is set before any World asks GIO for a bus.
  static StandIn daemon;
  static const std::string address = [] {
    // --print-address=1 writes the bus address to standard output, where first_line reads it.
    if (!daemon.spawn({ORVANE_DBUS_DAEMON, "--session", "--nofork", "--print-address=1"})) {
      return std::string();
    }
    std::string line = daemon.first_line();
    // A first line not starting with "unix:", such as "not started" or a "no answer: ..." line,
    // yields an empty address, and the test is skipped.
    if (line.rfind("unix:", 0) != 0) return std::string();
    g_setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), TRUE);
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", line.c_str(), TRUE);
    g_unsetenv("WAYLAND_DISPLAY");
    return line;
  }();
  return address;
}

// What the driver should know, and the stand-ins' state it follows.
struct Model {
  bool logind = false;  // the stand-in owns its name
  Lookup lookup = Lookup::prompt;
  // Set by logind_comes; draw_lookup and the preconditions keep a schedule to one late answer.
  bool late_used = false;  // at most one late answer a schedule: each costs two seconds
  bool hint = false;       // the stand-in session's LockedHint
  // Set or cleared only while the session is known; cleared too when the hint falls or when no
  // screensaver stays active.
  bool lock = false;       // a Lock that nothing has ended yet
  std::array<std::optional<bool>, 2> saver;  // present: whether active

  bool session_known() const { return logind && lookup != Lookup::unanswered; }
  // A Lock counts even while logind is gone, the hint only while the session is known. With lock
  // set and logind gone, locked() is true and usable() false.
  bool locked() const { return lock || (session_known() && hint); }
  bool saver_active() const { return saver[0].value_or(false) || saver[1].value_or(false); }
  bool logind_usable() const { return session_known() && !locked(); }
  bool usable() const { return logind_usable() && !saver_active(); }
};

// The driver with its stand-ins, and what it posted since the last look.
class World {
 public:
  // The buses are taken after private_bus() set their addresses. A logind present at the start
  // answers at once and is on the bus before the driver is made, and every posted event is queued
  // in events_.
  explicit World(const Model& start) {
    system_bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    session_bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (start.logind) start_logind(Lookup::prompt);
    driver_ = make_linux_driver();
    driver_->observe([this](Event event) { events_.push_back(event); });
  }
  ~World() {
    driver_.reset();
    // The next schedule starts without the stand-ins' names.
    logind_.reset();
    for (std::optional<StandIn>& saver : savers_) saver.reset();
    // EXPECT_TRUE rather than RC_ASSERT: RC_ASSERT reports by throwing, and a throw from a
    // destructor would end the program.
    EXPECT_TRUE(owned(system_bus_, logind_name, false) &&
                owned(session_bus_, savers[0].name, false) &&
                owned(session_bus_, savers[1].name, false));
    g_object_unref(session_bus_);
    g_object_unref(system_bus_);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The parameters are JSON for the logind template. For a late lookup std::to_string(1.5) gives
  // "1.500000", so they read {"session_lookup_delay": 1.500000}.
  void start_logind(Lookup lookup) {
    std::string parameters = "{}";
    if (lookup == Lookup::late) {
      parameters = "{\"session_lookup_delay\": " + std::to_string(late_lookup_seconds) + "}";
    }
    if (lookup == Lookup::unanswered) parameters = R"({"session_lookup_unanswered": true})";
    RC_ASSERT(logind_.emplace().spawn({ORVANE_DBUS_PYTHON, "-m", "dbusmock", "--template",
                                       ORVANE_LOGIND_TEMPLATE, "--parameters", parameters}));
    RC_ASSERT(owned(system_bus_, logind_name, true));
  }
  // Destroying the StandIn force-exits the process; the assertion waits until the daemon has
  // released the name.
  void stop_logind() {
    logind_.reset();
    RC_ASSERT(owned(system_bus_, logind_name, false));
  }
  void start_saver(std::size_t index) {
    RC_ASSERT(savers_[index].emplace().spawn(savers[index].argv));
    RC_ASSERT(owned(session_bus_, savers[index].name, true));
  }
  void stop_saver(std::size_t index) {
    savers_[index].reset();
    RC_ASSERT(owned(session_bus_, savers[index].name, false));
  }

  // NO_AUTO_START makes a call to a name nobody owns fail rather than start a service. Any error
  // fails the step, and a floating args value is consumed by the call.
  void call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
            const char* method, GVariant* args) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, name, path, interface, method, args, nullptr,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
    std::string message = error ? error->message : "";
    if (error) g_error_free(error);
    if (reply) g_variant_unref(reply);
    RC_ASSERT(message == "");
  }
  void session(const char* method) {
    call(system_bus_, logind_name, session_path, session_interface, method, nullptr);
  }
  void set_hint(bool hint) {
    GVariantBuilder values;
    g_variant_builder_init(&values, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&values, "{sv}", "LockedHint", g_variant_new_boolean(hint));
    call(system_bus_, logind_name, session_path, "org.freedesktop.DBus.Mock", "UpdateProperties",
         g_variant_new("(sa{sv})", session_interface, &values));
  }
  void prepare_for_sleep(bool starting) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&args, "v", g_variant_new_boolean(starting));
    call(system_bus_, logind_name, "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
         "EmitSignal",
         g_variant_new("(sssav)", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", &args));
  }
  void set_saver(std::size_t index, bool active) {
    const Saver& saver = savers[index];
    call(session_bus_, saver.name, saver.path, saver.name, "SetActive",
         g_variant_new("(b)", active));
  }

  // Runs the driver until it has taken in all that was sent to it: a round trip on each of its
  // connections to the bus and to every stand-in (each answers in order, so whatever it sent
  // before has arrived), then whatever that delivered, again until a round delivers nothing.
  void settle() {
    // The deadline bites only if rounds keep delivering work, as with a driver that keeps itself
    // busy.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      for (GDBusConnection* bus : {system_bus_, session_bus_}) {
        ping(bus, "org.freedesktop.DBus");
        if (logind_) ping(bus, logind_name);
        for (std::size_t i = 0; i < savers.size(); ++i) {
          if (savers_[i]) ping(bus, savers[i].name);
        }
      }
      // Set as soon as one source dispatches; a round that dispatches nothing means all that
      // arrived has been handled.
      bool delivered = false;
      while (g_main_context_iteration(nullptr, FALSE)) delivered = true;
      if (!delivered) return;
      RC_ASSERT(std::chrono::steady_clock::now() < deadline);
    }
  }
  // Runs the driver until it posts something (a late answer, on the driver's own back-off).
  void wait_for_event() {
    // Eight seconds covers the 1.5 s late answer and the driver's retry; settle then takes in
    // whatever came with the event.
    RC_ASSERT(spin_until([&] { return !events_.empty(); }, 8s));
    settle();
  }

  // The events posted since the last call.
  std::vector<Event> events() { return std::exchange(events_, {}); }
  // Samples the driver's session_screen_usable() directly, with no settling of its own.
  bool usable() { return driver_->session_screen_usable(); }

  // What the schedule went through, for the distribution printed at the end.
  struct Seen {
    bool late_answer = false;
    bool unanswered = false;
    bool lock_while_logind_gone = false;
  } seen;

 private:
  // Polls NameHasOwner for up to 10 s until the answer equals want; a bus that does not answer
  // counts as unowned.
  static bool owned(GDBusConnection* bus, const char* name, bool want) {
    return spin_until([&] { return name_has_owner(bus, name) == want; }, 10s);
  }
  // Peer.Ping is answered by the peer itself; a failed ping is ignored, since only the round trip
  // matters.
  static void ping(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, name, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }

  GDBusConnection* system_bus_ = nullptr;
  GDBusConnection* session_bus_ = nullptr;
  std::optional<StandIn> logind_;
  std::array<std::optional<StandIn>, 2> savers_;
  std::unique_ptr<Driver> driver_;
  std::vector<Event> events_;
};

using Command = rc::state::Command<Model, World>;

// Checks the step's events and the session sample against the model once the driver settled.
void expect(World& world, const Model& after, const std::vector<Event>& events) {
  // Settling first makes every event caused by the step arrive; comparing whole vectors catches
  // both missing and extra events.
  world.settle();
  RC_ASSERT(world.events() == events);
  RC_ASSERT(world.usable() == after.usable());
}

// The events a change of the screensavers' whole state brings: going inactive ends a Lock.
std::vector<Event> saver_events(const Model& before, const Model& after) {
  // Only a change of whether any saver is active counts. With saver 0 active, saver 1 inactive and
  // a Lock held, saver 0 turning inactive yields {screen_unlocked, screens_did_wake}; with both
  // active, one turning inactive yields nothing.
  if (before.saver_active() == after.saver_active()) return {};
  if (after.saver_active()) return {Event::screens_did_sleep};
  std::vector<Event> events;
  if (before.locked() && !after.locked()) events.push_back(Event::screen_unlocked);
  events.push_back(Event::screens_did_wake);
  return events;
}

// Model changes shared by the commands.
void logind_goes(Model& model) {
  // The lock flag is kept: a Lock outlives the login manager until an Unlock, a falling hint or an
  // inactive screensaver ends it.
  model.logind = false;
  model.hint = false;
}
// The lookup kept here decides session_known() and how expect_found waits.
void logind_comes(Model& model, Lookup lookup) {
  model.logind = true;
  model.lookup = lookup;
  model.hint = false;  // a fresh stand-in
  if (lookup == Lookup::late) model.late_used = true;
}
// session_resign_active is expected only when the session was known and not locked; a locked or
// unknown session has nothing to resign.
std::vector<Event> goes_events(const Model& before) {
  if (before.logind_usable()) return {Event::session_resign_active};
  return {};
}

// What the schedule went through.
void note_logind_goes(const Model& model, World& world) {
  // Recorded for the classification printed at the end.
  if (model.lock) world.seen.lock_while_logind_gone = true;
}
void note_logind_comes(Lookup lookup, World& world) {
  if (lookup == Lookup::late) world.seen.late_answer = true;
  if (lookup == Lookup::unanswered) world.seen.unanswered = true;
}

// After logind's name appeared: the session found at once, after the late answer, or never.
void expect_found(World& world, const Model& after, std::vector<Event> events) {
  // With a late answer, first check the events so far (any goes_events) with the session unusable,
  // then wait for the driver's retry. Those events were already compared, so only
  // session_become_active remains expected.
  if (after.lookup == Lookup::late) {
    world.settle();
    RC_ASSERT(world.events() == events);
    RC_ASSERT(!world.usable());
    world.wait_for_event();
    events.clear();
  }
  if (after.lookup != Lookup::unanswered) events.push_back(Event::session_become_active);
  expect(world, after, events);
}

// Weights 4:2:1 draw a late lookup 2 times in 7; once late is used, prompt and unanswered come
// 7:1. The precondition still tests late, since a shrunk schedule can replay this command after
// another late answer.
Lookup draw_lookup(const Model& model) {
  if (model.late_used) {
    return *rc::gen::weightedElement<Lookup>({{7, Lookup::prompt}, {1, Lookup::unanswered}});
  }
  return *rc::gen::weightedElement<Lookup>(
      {{4, Lookup::prompt}, {2, Lookup::late}, {1, Lookup::unanswered}});
}

struct LogindAppears : Command {
  Lookup lookup;
  // The lookup is drawn from the model the command was generated for, and kept for replays.
  explicit LogindAppears(const Model& model) : lookup(draw_lookup(model)) {}
  void checkPreconditions(const Model& model) const override {
    RC_PRE(!model.logind);
    RC_PRE(lookup != Lookup::late || !model.late_used);
  }
  void apply(Model& model) const override { logind_comes(model, lookup); }
  void run(const Model& model, World& world) const override {
    note_logind_comes(lookup, world);
    world.start_logind(lookup);
    // Nothing is posted before the session is found, so expect_found starts from no events.
    expect_found(world, nextState(model), {});
  }
  void show(std::ostream& os) const override {
    os << "logind appears, its lookup ";
    showValue(lookup, os);
  }
};

struct LogindVanishes : Command {
  void checkPreconditions(const Model& model) const override { RC_PRE(model.logind); }
  void apply(Model& model) const override { logind_goes(model); }
  void run(const Model& model, World& world) const override {
    note_logind_goes(model, world);
    world.stop_logind();
    // The expected events come from the state before the step, while logind was still there.
    expect(world, nextState(model), goes_events(model));
  }
  void show(std::ostream& os) const override { os << "logind vanishes"; }
};

struct LogindRestarts : Command {
  Lookup lookup;
  explicit LogindRestarts(const Model& model) : lookup(draw_lookup(model)) {}
  void checkPreconditions(const Model& model) const override {
    RC_PRE(model.logind);
    RC_PRE(lookup != Lookup::late || !model.late_used);
  }
  void apply(Model& model) const override {
    logind_goes(model);
    logind_comes(model, lookup);
  }
  // Gone and back before the driver runs again.
  void run(const Model& model, World& world) const override {
    // The driver runs only in expect_found, so it may see the name vanish and reappear in one
    // pass; the expected events are the goes events, then session_become_active unless the lookup
    // goes unanswered.
    note_logind_goes(model, world);
    note_logind_comes(lookup, world);
    world.stop_logind();
    world.start_logind(lookup);
    expect_found(world, nextState(model), goes_events(model));
  }
  void show(std::ostream& os) const override {
    os << "logind restarts, its lookup ";
    showValue(lookup, os);
  }
};

struct Lock : Command {
  void checkPreconditions(const Model& model) const override { RC_PRE(model.logind); }
  void apply(Model& model) const override {
    // A Lock on a session the driver does not know changes nothing it can see, so the model stays
    // unchanged.
    if (model.session_known()) model.lock = true;
  }
  void run(const Model& model, World& world) const override {
    const Model after = nextState(model);
    world.session("Lock");
    std::vector<Event> events;
    // Expected only when locked() changes: with the hint already set, a Lock posts nothing.
    if (!model.locked() && after.locked()) events.push_back(Event::screen_locked);
    expect(world, after, events);
  }
  void show(std::ostream& os) const override { os << "Lock"; }
};

struct Unlock : Command {
  void checkPreconditions(const Model& model) const override { RC_PRE(model.logind); }
  void apply(Model& model) const override {
    // With the hint still set, an Unlock clears lock but locked() stays true, so no event.
    if (model.session_known()) model.lock = false;
  }
  void run(const Model& model, World& world) const override {
    const Model after = nextState(model);
    world.session("Unlock");
    std::vector<Event> events;
    if (model.locked() && !after.locked()) events.push_back(Event::screen_unlocked);
    expect(world, after, events);
  }
  void show(std::ostream& os) const override { os << "Unlock"; }
};

struct LockedHint : Command {
  bool hint;
  // Each step toggles the hint; the precondition rejects a replay on a model where it would not
  // toggle.
  explicit LockedHint(const Model& model) : hint(!model.hint) {}
  void checkPreconditions(const Model& model) const override {
    RC_PRE(model.logind);
    RC_PRE(model.hint != hint);
  }
  void apply(Model& model) const override {
    model.hint = hint;
    // A falling hint ends a Lock too: with lock and hint set, clearing the hint posts
    // screen_unlocked.
    if (model.session_known() && !hint) model.lock = false;
  }
  void run(const Model& model, World& world) const override {
    const Model after = nextState(model);
    world.set_hint(hint);
    std::vector<Event> events;
    if (model.locked() != after.locked()) {
      events.push_back(after.locked() ? Event::screen_locked : Event::screen_unlocked);
    }
    expect(world, after, events);
  }
  void show(std::ostream& os) const override {
    os << "the locked hint " << (hint ? "set" : "cleared");
  }
};

struct Sleep : Command {
  bool starting = *rc::gen::arbitrary<bool>();
  void checkPreconditions(const Model& model) const override { RC_PRE(model.logind); }
  // Sleep and wake change no modelled state, and each is posted in either order, a wake without a
  // sleep included.
  void apply(Model&) const override {}
  void run(const Model& model, World& world) const override {
    world.prepare_for_sleep(starting);
    expect(world, model, {starting ? Event::will_sleep : Event::did_wake});
  }
  void show(std::ostream& os) const override { os << (starting ? "sleep" : "wake"); }
};

struct SaverAppears : Command {
  std::size_t index = *rc::gen::inRange<std::size_t>(0, savers.size());
  void checkPreconditions(const Model& model) const override {
    RC_PRE(!model.saver[index].has_value());
  }
  void apply(Model& model) const override { model.saver[index] = false; }
  void run(const Model& model, World& world) const override {
    world.start_saver(index);
    expect(world, nextState(model), {});
  }
  void show(std::ostream& os) const override {
    os << "the " << savers[index].label << " screensaver appears";
  }
};

struct SaverVanishes : Command {
  std::size_t index = *rc::gen::inRange<std::size_t>(0, savers.size());
  void checkPreconditions(const Model& model) const override {
    RC_PRE(model.saver[index].has_value());
  }
  void apply(Model& model) const override {
    // Whether any saver was active before; the Lock ends only if the vanishing one leaves none
    // active, as when saver 0 is the only active one.
    const bool ends_lock = model.saver_active();
    model.saver[index].reset();
    if (ends_lock && !model.saver_active()) model.lock = false;
  }
  void run(const Model& model, World& world) const override {
    const Model after = nextState(model);
    world.stop_saver(index);
    expect(world, after, saver_events(model, after));
  }
  void show(std::ostream& os) const override {
    os << "the " << savers[index].label << " screensaver vanishes";
  }
};

struct SaverTurns : Command {
  std::size_t index = *rc::gen::inRange<std::size_t>(0, savers.size());
  bool active = *rc::gen::arbitrary<bool>();
  void checkPreconditions(const Model& model) const override {
    RC_PRE(model.saver[index].has_value());
  }
  void apply(Model& model) const override {
    const bool was_active = model.saver_active();
    model.saver[index] = active;
    // Setting the state a saver already has leaves saver_active() unchanged, so no event and the
    // Lock stays.
    if (was_active && !model.saver_active()) model.lock = false;
  }
  void run(const Model& model, World& world) const override {
    const Model after = nextState(model);
    world.set_saver(index, active);
    expect(world, after, saver_events(model, after));
  }
  void show(std::ostream& os) const override {
    os << "the " << savers[index].label << " screensaver turns "
       << (active ? "active" : "inactive");
  }
};

RC_GTEST_PROP(LinuxDriverSchedules, EventsAndTheSessionSampleFollowTheServices, ()) {
  // private_bus() runs first, so the bus addresses are set before World connects.
  if (private_bus().empty()) GTEST_SKIP() << "no " ORVANE_DBUS_DAEMON;
  if (!std::filesystem::exists(ORVANE_DBUS_PYTHON)) GTEST_SKIP() << "no " ORVANE_DBUS_PYTHON;
  Model start;
  // logind is present or absent at the start, always with a prompt lookup.
  start.logind = *rc::gen::arbitrary<bool>();
  World world(start);
  // Before any step: no events, and usable() follows the start model, false when logind is absent.
  expect(world, start, {});
  // logind's steps drawn three times as often as the screensavers'.
  const auto logind =
      rc::state::gen::execOneOfWithArgs<LogindAppears, LogindVanishes, LogindRestarts, Lock, Unlock,
                                        LockedHint, Sleep>();
  const auto screensavers =
      rc::state::gen::execOneOfWithArgs<SaverAppears, SaverVanishes, SaverTurns>();
  // rapidcheck draws each step from the current model, drops those whose preconditions fail, then
  // applies and runs the rest against world.
  rc::state::check(start, world, [&](const Model& model) {
    return rc::gen::weightedOneOf<std::shared_ptr<const Command>>(
        {{3, logind(model)}, {1, screensavers(model)}});
  });
  // Counts how often schedules reached these rarer cases, for the distribution rapidcheck prints.
  RC_CLASSIFY(world.seen.lock_while_logind_gone, "a Lock while logind went");
  RC_CLASSIFY(world.seen.late_answer, "a late answer");
  RC_CLASSIFY(world.seen.unanswered, "an unanswered lookup");
}

}  // namespace
}  // namespace orvane::system
