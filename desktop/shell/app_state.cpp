/*
 * Constructs the single AppState from its set-up values and keeps a process-wide weak reference to
 * it. The constructor moves each init field into place and derives the log and saved-record paths
 * from the data folder. It takes the start instant and the carried-over last display from the same
 * clock. fill_state_slot succeeds once; after that, state_from_slot returns the state while
 * something still owns it, or null.
 */
#include "desktop/shell/app_state.h"

#include <chrono>
#include <mutex>

namespace orvane::shell {

// last_shown reads init.saved before saved moves it out; this works only because last_shown is
// declared before saved. init.clock must not be null.
AppState::AppState(AppStateInit init)
    : app(std::move(init.app)),
      macos_gate(init.macos_gate),
      backend_base(std::move(init.backend_base)),
      publishable_key(std::move(init.publishable_key)),
      endpoint_environment(std::move(init.endpoint_environment)),
      developer_build(init.developer_build),
      production_configured(init.production_configured),
      data_folder(init.data_folder),
      log_path(init.data_folder / "delivery.log"),
      saved_path(init.data_folder / kSavedRecordFileName),
      clock(*init.clock),
      started(init.clock->now()),
      backend_client(std::move(init.backend_client)),
      executor(std::move(init.executor)),
      session_cache(account::SessionCache{std::move(init.restored_session), 0, false}),
      last_shown(initial_last_shown(init.saved.last_ad_shown_at_ms, init.clock->wall_now())),
      log(log_path, std::move(init.log_lines), *init.clock),
      saved(std::move(init.saved)),
      keychain_read_failed(init.keychain_read_failed) {}

std::uint64_t AppState::elapsed_ms() const {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - started);
  // A clock reading earlier than started clamps to 0 instead of wrapping the unsigned result.
  return elapsed.count() < 0 ? 0 : static_cast<std::uint64_t>(elapsed.count());
}

LastShown initial_last_shown(std::uint64_t last_ad_shown_at_ms, runtime::WallTime now) {
  LastShown shown;
  shown.present = last_ad_shown_at_ms != 0;
  auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  // Example: a display recorded at 1,000 ms with now at 4,500 ms carries 3,500. A zero record
  // means none, and a now at or before the record carries 0.
  if (shown.present && now_ms.count() > 0 &&
      static_cast<std::uint64_t>(now_ms.count()) > last_ad_shown_at_ms) {
    shown.carried_ms = static_cast<std::uint64_t>(now_ms.count()) - last_ad_shown_at_ms;
  }
  return shown;
}

namespace {

std::mutex slot_mutex;
std::weak_ptr<AppState> slot;
bool slot_filled = false;

}  // namespace

bool fill_state_slot(const std::shared_ptr<AppState>& state) {
  std::lock_guard lock(slot_mutex);
  // A second fill is refused and the first state stays, even after that state has been destroyed.
  if (slot_filled) return false;
  slot = state;
  slot_filled = true;
  return true;
}

std::shared_ptr<AppState> state_from_slot() {
  std::lock_guard lock(slot_mutex);
  return slot.lock();
}

}  // namespace orvane::shell
