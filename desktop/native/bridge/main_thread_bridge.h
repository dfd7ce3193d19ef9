// How tasks reach the native layer: each call posts one closure to the main thread that makes
// a short, fixed sequence of ov_ calls and answers on a one-shot channel. A closure that is
// dropped unrun frees what it holds (releasing a creative image) and never answers, so the
// awaiting task sees Closed and words that failure itself.
//
// The closures that show a placement or change the controls carry the value they were built
// under (the delivery generation, the test epoch) and do nothing once it has moved on. Await
// these from a task, never from the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/native/bridge/native_text.h"
#include "desktop/native/bridge/prepared_creative.h"
#include "desktop/native/codes.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/one_shot.h"

namespace orvane::bridge {

using StatePtr = std::shared_ptr<shell::AppState>;

struct NativePoll {
  std::uint32_t status = 0;                      // NativeStatus bits
  std::optional<std::string> clicked_placement;  // a UUID text
  native::ControlAction action = native::ControlAction::none;
};

// ov_status, take_panel_click, ov_take_control_action.
asio::awaitable<runtime::Received<NativePoll>> poll_native_state_on_main(StatePtr state);

// Shows the creative only while the macOS gate allows offers and `generation` is still the
// current, enabled one; true when shown. The image is released after the call in every case.
asio::awaitable<runtime::Received<bool>> show_prepared_placement_on_main(StatePtr state,
                                                                         PreparedCreative creative,
                                                                         std::uint64_t generation);

// Shows a preview only while the test epoch still is `test_epoch`; true when shown.
asio::awaitable<runtime::Received<bool>> show_test_placement_on_main(StatePtr state,
                                                                     TestPlacement placement,
                                                                     std::uint64_t test_epoch);

// ov_hide.
asio::awaitable<runtime::Received<void>> hide_on_main(StatePtr state);

// ov_hide, and a pending click is forgotten.
asio::awaitable<runtime::Received<void>> hide_panel_on_main_thread(StatePtr state);

// Fire and forget: while `generation` is current, sets the controls' enabled state and, when
// disabling, removes any placement.
void set_controls_on_main(StatePtr state, std::uint64_t generation, bool enabled);

// ov_arm: samples the session's usability again.
asio::awaitable<runtime::Received<void>> arm_on_main(StatePtr state);

// ov_activate_app, then window "main" revealed through the application handle; true only
// when the window was shown.
asio::awaitable<runtime::Received<bool>> activate_app_on_main(StatePtr state);

// ov_open's answer.
asio::awaitable<runtime::Received<bool>> open_url_on_main(StatePtr state, NativeText url);

// Opens the URL only while the pending Google sign-in is the flow `flow_id` (checked and opened
// under its lock, so a cancel cannot come between); false otherwise or when ov_open fails.
asio::awaitable<runtime::Received<bool>> open_sign_in_url_on_main(StatePtr state,
                                                                  NativeText flow_id,
                                                                  NativeText url);

// ov_save_account_export's answer: 1 saved, 0 cancelled, -1 write failed.
asio::awaitable<runtime::Received<std::int32_t>> save_account_export_on_main(
    StatePtr state, std::vector<std::uint8_t> bytes);

}  // namespace orvane::bridge
