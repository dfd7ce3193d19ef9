#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/system/driver.h"

namespace orvane::system {

// A system whose every answer the test sets, and whose notifications the test posts. At first:
// the session is usable, the last input was 0 s ago, the status bar is shown, motion is full
// and the version is the reported one.
class HeadlessDriver : public Driver {
 public:
  bool session_screen_usable() override { return session_usable_; }
  double seconds_since_last_input() override { return idle_seconds_; }
  bool menu_bar_shown() override { return menu_bar_shown_; }
  bool menu_bar_hides_automatically() override { return menu_bar_hides_; }
  MotionFacts motion() override { return motion_; }
  std::optional<OsVersion> os_version() override { return os_version_; }
  void observe(std::function<void(Event)> observer) override;
  void observe_network_path(std::function<void(bool)> observer) override;
  void stop_network_path() override { path_stopped_ = true; }

  // --- the test's side ---
  void set_session_usable(bool usable) { session_usable_ = usable; }
  void set_seconds_since_last_input(double seconds) { idle_seconds_ = seconds; }
  void set_menu_bar_shown(bool shown) { menu_bar_shown_ = shown; }
  void set_menu_bar_hides_automatically(bool hides) { menu_bar_hides_ = hides; }
  void set_motion(MotionFacts motion) { motion_ = motion; }
  // None makes the version unreadable.
  void set_os_version(std::optional<OsVersion> version) { os_version_ = version; }

  // Delivers an event or a network path report to every observer, in the order they came
  // (path reports only until the path monitor is stopped).
  void post(Event event);
  void post_network_path(bool satisfied);
  std::size_t observer_count() const { return observers_.size(); }
  std::size_t path_observer_count() const { return path_observers_.size(); }
  bool path_stopped() const { return path_stopped_; }

 private:
  bool session_usable_ = true;
  double idle_seconds_ = 0;
  bool menu_bar_shown_ = true;
  bool menu_bar_hides_ = false;
  MotionFacts motion_;
  bool path_stopped_ = false;
  std::optional<OsVersion> os_version_ = reported_os_version();
  std::vector<std::function<void(Event)>> observers_;
  std::vector<std::function<void(bool)>> path_observers_;
};

}  // namespace orvane::system
