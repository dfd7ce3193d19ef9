#pragma once

#include <cstdint>

// The code sets that cross the ov_ interface as plain integers.
namespace orvane::native {

// Bits of ov_status. The last three are edge flags: reported once, then cleared.
namespace NativeStatus {
inline constexpr std::uint32_t awake = 1;
inline constexpr std::uint32_t unlocked = 2;
inline constexpr std::uint32_t recently_active = 4;  // input within the last 120 s
inline constexpr std::uint32_t visible = 8;          // a placement is on screen and settled
inline constexpr std::uint32_t menu_bar_available = 16;
inline constexpr std::uint32_t dismissed = 32;
inline constexpr std::uint32_t interrupted = 64;
inline constexpr std::uint32_t network_restored = 128;
}  // namespace NativeStatus

// The code passed to the callback of ov_set_signal.
enum class NativeSignal : std::uint32_t {
  look_again = 0,
  open_app = 1,
  pause = 2,
  quit = 3,
  resume = 4,
  interrupted = 5,
};

// The status-menu choice returned by ov_take_control_action.
enum class ControlAction : std::uint32_t {
  none = 0,
  open_app = 1,
  pause = 2,
  quit = 3,
  resume = 4,
};

// The status written by ov_keychain_get and ov_keychain_set.
enum class KeychainStatus : std::int32_t {
  read = 0,  // for a write: stored
  no_item = 1,
  cannot_read_now = 2,  // for a write: cannot write now
  other_failure = 3,
  no_service = 4,  // no keyring service runs, and none can be started
};

// The result of ov_save_account_export.
enum class ExportResult : std::int32_t {
  write_failed = -1,
  cancelled = 0,
  saved = 1,
};

}  // namespace orvane::native
