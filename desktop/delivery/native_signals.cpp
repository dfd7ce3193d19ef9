/*
 * Turns native signal codes into changes of the shared delivery state, then wakes the engine and
 * recovery tasks to act on them.
 */
#include "desktop/delivery/native_signals.h"

#include <atomic>

#include "desktop/native/codes.h"

namespace orvane::delivery {

void native_signal_callback(std::uint32_t code) {
  if (auto state = shell::state_from_slot()) apply_native_signal(*state, code);
}

void apply_native_signal(shell::AppState& state, std::uint32_t code) {
  switch (static_cast<native::NativeSignal>(code)) {
    case native::NativeSignal::pause:
    case native::NativeSignal::quit:
      state.delivery_generation.pause_step();
      // The epoch bump and the cleared flag also stop any test rotation.
      state.test_epoch.fetch_add(1);
      state.test_delivery_running.store(false, std::memory_order_release);
      break;
    case native::NativeSignal::interrupted:
      state.delivery_generation.interrupt();
      break;
    // An unknown code changes nothing but still wakes both tasks.
    default:
      break;
  }
  state.engine_notifier.signal();
  state.recovery_notifier.signal();
}

}  // namespace orvane::delivery
