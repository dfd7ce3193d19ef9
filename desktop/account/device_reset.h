// A new device identity for this Mac, once the backend has revoked the old registration.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/shell/app_commands.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::account {

inline constexpr std::string_view kDeviceRegistrationChanged =
    "Device registration changed. Refresh Preferences.";
inline constexpr std::string_view kRegistrationStillActive =
    "Only a revoked registration can be replaced. Refresh Preferences.";

// Replaces the saved device id `expected_device_id` with a fresh one when the backend reports
// that registration as revoked, and answers the application info taken afterwards. Holds
// account_lock throughout; delivery is paused and the placement hidden first, and stays so
// whatever the outcome (enabling again registers the new id).
asio::awaitable<std::expected<shell::AppInfo, std::string>> reset_device(
    std::shared_ptr<shell::AppState> state, std::string expected_device_id);

}  // namespace orvane::account
