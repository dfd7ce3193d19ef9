// Generated schedules of what the system, the desktop, the person and the backend do, played
// on one world each (schedule_world.h) and checked after every pass of the engine against
// named properties. RC_PARAMS sets the count, the size and the seed; a failure prints the
// shrunk schedule and the RC_PARAMS="reproduce=..." string that replays it.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/delivery/tests/schedule_world.h"
#include "desktop/native/codes.h"
#include "platform/surface/screen.h"

namespace orvane::delivery::schedules {

// Each value is one schedule step that apply turns into a World call; ten_seconds and a_minute
// only let time pass. name_of indexes its array by the enum's value, so the names must stay in
// this order.
enum class Kind {
  lock,
  unlock,
  sleep,
  wake,
  screensaver_on,
  screensaver_off,
  band_top,
  band_gone,
  band_bottom,
  tray_gone,
  tray_back,
  menu_pause,
  menu_resume,
  page_pause,
  page_enable,
  sign_in,
  sign_out,
  release,
  release_refused,
  offer,
  offer_held,
  complete,
  leases_refused,
  leases_granted,
  ten_seconds,
  a_minute,
};

// A wait is kept only for the enabling kinds (menu_resume, page_enable, sign_in); the generator
// forces none for every other kind.
struct Event {
  Kind kind = Kind::ten_seconds;
  Wait wait = Wait::none;  // where an enable it starts stops, or lets a pause in
};

// The array is read by the Kind value, so adding or moving a Kind needs the same change here.
const char* name_of(Kind kind) {
  static const char* const names[] = {
      "lock",        "unlock",      "sleep",          "wake",           "screensaver_on",
      "screensaver_off", "band_top", "band_gone",     "band_bottom",    "tray_gone",
      "tray_back",   "menu_pause",  "menu_resume",    "page_pause",     "page_enable",
      "sign_in",     "sign_out",    "release",        "release_refused", "offer", "offer_held",
      "complete",    "leases_refused", "leases_granted", "ten_seconds", "a_minute"};
  return names[static_cast<int>(kind)];
}

// Same order as Wait; none prints as empty, so a plain event shows only its kind.
const char* name_of(Wait wait) {
  static const char* const names[] = {"", "@before_register", "@in_flight", "@after_switch",
                                      "@while_written"};
  return names[static_cast<int>(wait)];
}

// rapidcheck prints a failing schedule's events with this, for example "menu_resume@in_flight".
void showValue(const Event& event, std::ostream& out) {
  out << name_of(event.kind) << name_of(event.wait);
}

}  // namespace orvane::delivery::schedules

namespace rc {

template <>
struct Arbitrary<orvane::delivery::schedules::Event> {
  // Lets gen::arbitrary build vectors of Event. A group is picked by weights 2:3:3:3:3 out of 14,
  // then an element within that group by its own weights.
  static Gen<orvane::delivery::schedules::Event> arbitrary() {
    using orvane::delivery::schedules::Event;
    using orvane::delivery::schedules::Kind;
    using orvane::delivery::schedules::Wait;
    // Time and the backend come more often: a display needs several of them to get anywhere.
    auto kind = gen::weightedOneOf<Kind>({
        {2, gen::element(Kind::lock, Kind::unlock, Kind::sleep, Kind::wake, Kind::screensaver_on,
                         Kind::screensaver_off)},
        {3, gen::element(Kind::band_top, Kind::band_gone, Kind::band_bottom, Kind::tray_gone,
                         Kind::tray_back)},
        {3, gen::weightedElement<Kind>({{2, Kind::menu_pause},
                                        {2, Kind::menu_resume},
                                        {1, Kind::page_pause},
                                        {2, Kind::page_enable},
                                        {2, Kind::sign_in},
                                        {1, Kind::sign_out},
                                        {1, Kind::release},
                                        {1, Kind::release_refused}})},
        {3, gen::weightedElement<Kind>({{2, Kind::offer},
                                        {3, Kind::offer_held},
                                        {2, Kind::complete},
                                        {1, Kind::leases_refused},
                                        {1, Kind::leases_granted}})},
        {3, gen::weightedElement<Kind>({{3, Kind::ten_seconds}, {1, Kind::a_minute}})},
    });
    // A parked enable lets the schedule's next events land while it waits.
    auto wait = gen::weightedElement<Wait>({{1, Wait::none},
                                            {2, Wait::before_register},
                                            {2, Wait::in_flight},
                                            {1, Wait::after_switch},
                                            {1, Wait::while_written}});
    // Kind and wait are drawn on their own; the wait is dropped unless the kind enables.
    return gen::apply(
        [](Kind k, Wait w) {
          const bool enables = k == Kind::menu_resume || k == Kind::page_enable || k == Kind::sign_in;
          return Event{.kind = k, .wait = enables ? w : Wait::none};
        },
        kind, wait);
  }
};

}  // namespace rc

namespace orvane::delivery::schedules {
namespace {

using namespace std::chrono_literals;
namespace bit = native::NativeStatus;

constexpr runtime::Duration kPass = World::kPass;
// The longest back-off between server checks, and the backend's retry_after.
constexpr runtime::Duration kBackOffMax = 60s;
constexpr runtime::Duration kRetryAfter = 1s;

// True only when every bit in bits is set, not just any of them.
bool has(std::uint32_t status, std::uint32_t bits) { return (status & bits) == bits; }

// A property that did not hold: its name and what broke it.
struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throwing stops play at the first broken property; the tests catch it and report it through
// RC_FAIL or ADD_FAILURE.
void hold(bool condition, const std::string& broken) {
  if (!condition) throw Broken(broken);
}

// Checks the named properties over the passes since the last look.
class Properties {
 public:
  // checked_ is the next pass sent_in has not seen; event_pass_ is the pass count when the latest
  // event was posted.
  explicit Properties(World& world) : world_(world) {}

  // An event reached the layer: the passes after it sample it.
  void event_posted() { event_pass_ = world_.passes().size(); }

  // Every pass since the last call goes through sent_in, so none is skipped. The screen checks run
  // only once a pass follows the latest event: with event_pass_ 5 and five passes it returns, and
  // with six it checks passes.back().
  void after_pass() {
    const auto& passes = world_.passes();
    for (; checked_ < passes.size(); ++checked_) sent_in(passes[checked_], checked_);
    if (passes.size() <= event_pass_) return;
    const std::uint32_t status = passes.back().status;
    const bool usable = has(status, bit::awake | bit::unlocked);
    if (world_.blocked()) {
      hold(!usable, "nothing over a locked or asleep screen: the pass after the event "
                             "sampled the screen as usable");
    }
    if (!usable) {
      hold(!world_.card_shown() && !world_.strip_shown(),
                    "nothing over a locked or asleep screen: a placement is shown");
    }
    // A shown strip needs the slot bit and a frame inside the panel band; with no frame the
    // message shows y -1.
    if (world_.strip_shown()) {
      hold(has(status, bit::menu_bar_available),
                    "no strip outside its slot: a strip stays after the pass that saw the slot "
                    "gone");
      const auto frame = world_.strip_frame();
      const auto screen = world_.screen();
      const surface::Rect band = screen ? surface::panel_band(*screen) : surface::Rect{};
      hold(frame && frame->inside(band),
           "no strip outside its slot: the strip is not inside the panel band (strip at y " +
               std::to_string(frame ? frame->min_y() : -1) + ", band from y " +
               std::to_string(band.min_y()) + ")");
    }
  }

  // Once nothing is under way, the menu says what the record says.
  void settled() {
    // Checked only when the world is not busy; the expected title is the action that would flip
    // the saved state.
    if (world_.busy()) return;
    const std::string expected = world_.saved_enabled() ? "Pause ads" : "Resume ads";
    hold(world_.pause_title() == expected,
                  "the menu tells the truth: it reads \"" + world_.pause_title() +
                      "\" while the record says " + (expected == "Pause ads" ? "enabled" : "paused"));
  }

 private:
  // Per pass: without awake and unlocked, none of reserve, begin or display_lease may be sent;
  // without the menu-bar slot, display_lease may not be sent.
  void sent_in(const PassRecord& pass, std::size_t index) {
    const auto sent = [&](const char* action) {
      return std::find(pass.sent.begin(), pass.sent.end(), action) != pass.sent.end();
    };
    if (!has(pass.status, bit::awake | bit::unlocked)) {
      for (const char* action : {"reserve", "begin", "display_lease"}) {
        hold(!sent(action), std::string("nothing over a locked or asleep screen: pass ") +
                                         std::to_string(index) + " sent " + action);
      }
    }
    if (!has(pass.status, bit::menu_bar_available)) {
      hold(!sent("display_lease"),
                    "no strip outside its slot: pass " + std::to_string(index) +
                        " renewed the lease with the slot gone");
    }
  }

  World& world_;
  std::size_t checked_ = 0;
  std::size_t event_pass_ = 0;
};

// Pause paths always pass Wait::none; the time-only kinds do nothing here, and span_of gives them
// their time.
void apply(World& world, const Event& event) {
  switch (event.kind) {
    case Kind::lock: return world.lock();
    case Kind::unlock: return world.unlock();
    case Kind::sleep: return world.sleep();
    case Kind::wake: return world.wake();
    case Kind::screensaver_on: return world.screensaver(true);
    case Kind::screensaver_off: return world.screensaver(false);
    case Kind::band_top: return world.panel_band(World::Band::top);
    case Kind::band_gone: return world.panel_band(World::Band::gone);
    case Kind::band_bottom: return world.panel_band(World::Band::bottom);
    case Kind::tray_gone: return world.tray_host(false);
    case Kind::tray_back: return world.tray_host(true);
    case Kind::menu_pause: world.choose("Pause ads", Wait::none); return;
    case Kind::menu_resume: world.choose("Resume ads", event.wait); return;
    case Kind::page_pause: return world.page_preferences(false, Wait::none);
    case Kind::page_enable: return world.page_preferences(true, event.wait);
    case Kind::sign_in: return world.sign_in(event.wait);
    case Kind::sign_out: return world.sign_out();
    case Kind::release: return world.release_enable(true);
    case Kind::release_refused: return world.release_enable(false);
    case Kind::offer: return world.offer_placement(false);
    case Kind::offer_held: return world.offer_placement(true);
    case Kind::complete: return world.complete_display();
    case Kind::leases_refused: return world.grant_leases(false);
    case Kind::leases_granted: return world.grant_leases(true);
    case Kind::ten_seconds:
    case Kind::a_minute: return;
  }
}

// The run after an event lasts 10 s, 60 s, or one pass.
runtime::Duration span_of(const Event& event) {
  if (event.kind == Kind::ten_seconds) return 10s;
  if (event.kind == Kind::a_minute) return 60s;
  return kPass;  // the pass that samples the event
}

// Every service back and answering, nothing locked: an eligible placement is shown by the first
// server check after the longest back-off, the backend's retry_after and one pass.
void recover(World& world, Properties& properties) {
  world.release_enable(true);
  world.unlock();
  world.wake();
  world.screensaver(false);
  world.panel_band(World::Band::top);
  world.tray_host(true);
  world.grant_leases(true);
  properties.event_posted();
  world.run_for(kPass, [&] { properties.after_pass(); });
  properties.settled();
  if (!world.saved_enabled()) return;
  world.offer_placement(false);
  bool shown = false;
  world.run_for(kBackOffMax + kRetryAfter + kPass, [&] {
    properties.after_pass();
    shown = shown || world.card_shown() || world.strip_shown();
  });
  hold(shown, "recovery: no placement shown once everything was back");
}

// Outcome flags used only to tag runs.
struct Reached {
  bool completed = false;
  bool parked = false;
};

// A new World for each schedule. After each event the world is posted, run for the event's span
// with a check after every pass, and checked once settled; recovery runs last.
Reached play(const std::string& mode, const std::vector<Event>& schedule) {
  World world(mode);
  Properties properties(world);
  for (const Event& event : schedule) {
    apply(world, event);
    properties.event_posted();
    world.run_for(span_of(event), [&] { properties.after_pass(); });
    properties.settled();
  }
  recover(world, properties);
  return {.completed = world.completed_displays() > 0, .parked = world.parked_enables() > 0};
}

// Menu mode is drawn twice as often as card. RC_TAG splits the run report by mode and by whether a
// display completed or an enable parked, and Broken becomes RC_FAIL so rapidcheck shrinks the
// schedule.
RC_GTEST_PROP(GeneratedSchedules, HoldTheNamedProperties, ()) {
  // The strip meets more of the desktop's events than the card does.
  const std::string mode =
      *rc::gen::weightedElement<std::string>({{2, "menu"}, {1, "card"}});
  const auto schedule = *rc::gen::arbitrary<std::vector<Event>>();
  try {
    const Reached reached = play(mode, schedule);
    RC_TAG(mode, reached.completed ? "a display completed" : "none completed",
           reached.parked ? "an enable parked" : "none parked");
  } catch (const Broken& broken) {
    RC_FAIL(broken.what());
  }
}

// Schedules the generator found, shrunk, kept as they were found.
TEST(GeneratedSchedules, FoundBefore) {
  // Each set schedule is replayed through play on every run; a broken property is reported under
  // the case's name, and the loop goes on to the next case.
  struct Found {
    const char* name;
    std::string mode;
    std::vector<Event> schedule;
  };
  const std::vector<Found> found = {
      {"a pause while the enabled record is written", "card",
       {{Kind::page_pause}, {Kind::page_enable, Wait::while_written}}},
      {"the screensaver ending during the system's sleep", "menu",
       {{Kind::sleep}, {Kind::screensaver_off}}},
      {"the panel moving to the bottom under a strip", "menu",
       {{Kind::offer}, {Kind::ten_seconds}, {Kind::band_bottom}}},
      {"a strip shown in the bottom band, then the panel back at the top", "menu",
       {{Kind::band_bottom}, {Kind::offer_held}}},
      {"the panel band gone under a held strip", "menu",
       {{Kind::offer_held}, {Kind::ten_seconds}, {Kind::band_gone}}},
      {"the tray host gone under a held strip", "menu",
       {{Kind::offer_held}, {Kind::ten_seconds}, {Kind::tray_gone}}},
  };
  for (const Found& f : found) {
    try {
      play(f.mode, f.schedule);
    } catch (const Broken& broken) {
      ADD_FAILURE() << f.name << ": " << broken.what();
    }
  }
}

}  // namespace
}  // namespace orvane::delivery::schedules
