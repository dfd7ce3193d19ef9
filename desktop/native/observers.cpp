// What the system tells the layer: sleep and wake, session activity, screen lock, and the
// network path.

#include "desktop/native/native_layer.h"

namespace orvane::native {

void NativeLayer::register_observers() {
  // Added on every init (the application initialises once); never removed.
  system_->observe([this](system::Event event) { on_system_event(event); });
  if (!state_.path_monitor) {
    state_.path_monitor = true;
    system_->observe_network_path([this](bool satisfied) { on_network_path_update(satisfied); });
  }
}

void NativeLayer::screen_lost(bool* sleep) {
  state_.usable = false;
  if (sleep) *sleep = true;
  state_.interrupted = true;
  dismiss_panel();
  raise(NativeSignal::interrupted);
}

void NativeLayer::screen_back(bool* sleep) {
  if (sleep) *sleep = false;
  // Sampled again: waking into a locked screen stays unusable until the unlock.
  state_.usable = system_->session_screen_usable();
  raise(NativeSignal::look_again);
}

void NativeLayer::on_system_event(system::Event event) {
  switch (event) {
    case system::Event::will_sleep:
      screen_lost(&state_.system_asleep);
      break;
    case system::Event::screens_did_sleep:
      screen_lost(&state_.screens_asleep);
      break;
    case system::Event::did_wake:
      screen_back(&state_.system_asleep);
      break;
    case system::Event::screens_did_wake:
      screen_back(&state_.screens_asleep);
      break;
    case system::Event::session_resign_active:
    case system::Event::screen_locked:
      screen_lost(nullptr);
      break;
    case system::Event::session_become_active:
    case system::Event::screen_unlocked:
      screen_back(nullptr);
      break;
    case system::Event::will_terminate:
      if (state_.path_monitor) {
        system_->stop_network_path();
        state_.path_monitor = false;
      }
      break;
  }
}

void NativeLayer::on_network_path_update(bool satisfied) {
  // The path starts as unsatisfied, so the first satisfied report counts as a return.
  bool restored = satisfied && !state_.path_satisfied;
  state_.path_satisfied = satisfied;
  if (restored) {
    state_.network_restored = true;
    raise(NativeSignal::look_again);
  }
}

}  // namespace orvane::native
