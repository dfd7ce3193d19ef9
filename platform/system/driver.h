#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace orvane::system {

// What the system tells the native layer about the session and the screens.
enum class Event {
  will_sleep,
  did_wake,
  screens_did_sleep,
  screens_did_wake,
  session_resign_active,
  session_become_active,
  screen_locked,
  screen_unlocked,
  will_terminate,
};

struct OsVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t patch = 0;
  bool operator==(const OsVersion&) const = default;
};

// What decides whether transitions are kept gentle.
struct MotionFacts {
  // The desktop asks for reduced motion (animations switched off).
  bool reduce_motion = false;
  // The power profile saves power.
  bool low_power = false;
  // The machine is hot enough to be slowed down (serious or critical).
  bool thermal_serious = false;
};

// The version this build reports as its operating system's: the build setting
// ORVANE_REPORTED_OS_VERSION, the macOS release the build stands in for.
OsVersion reported_os_version();

// The system's state and notifications. Every call is made on the main thread and every
// observer is called there. This base answers as a system that tells nothing: the session is
// not usable, the time since the last input is unknown, no status bar is shown, motion is
// full and no event ever comes. Drivers override what their system can tell.
class Driver {
 public:
  virtual ~Driver() = default;

  // Whether the login session is on the console, logged in and its screen not locked.
  virtual bool session_screen_usable() { return false; }

  // Seconds since the last input event of any kind; NaN when unknown.
  virtual double seconds_since_last_input() { return std::numeric_limits<double>::quiet_NaN(); }

  // Whether the desktop shows a status bar that hosts status items (on Linux: a
  // StatusNotifier host is registered).
  virtual bool menu_bar_shown() { return false; }

  // Whether the bar hides itself until the pointer reaches it.
  virtual bool menu_bar_hides_automatically() { return false; }

  virtual MotionFacts motion() { return {}; }

  // The operating system's version, or none when it cannot be read.
  virtual std::optional<OsVersion> os_version() { return reported_os_version(); }

  // Adds an observer of the session and screen events; observers are never removed.
  virtual void observe(std::function<void(Event)> observer) { (void)observer; }

  // Adds an observer of the network path: called with whether the path is satisfied, on every
  // report. Observers are never removed.
  virtual void observe_network_path(std::function<void(bool satisfied)> observer) {
    (void)observer;
  }

  // Stops the network path reports for good (at application end).
  virtual void stop_network_path() {}
};

}  // namespace orvane::system
