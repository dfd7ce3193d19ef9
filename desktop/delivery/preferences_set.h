// The workspace's command that saves the delivery preferences and turns delivery on or off.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/preferences.h"
#include "desktop/delivery/delivery_ports.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::delivery {

// The answer when a pause won against a request to keep delivery on.
inline constexpr std::string_view kRemainPaused =
    "Ads remain paused because your settings changed.";

// The argument as a preferences record, or the shell's argument error; nothing is validated.
std::expected<core::Preferences, std::string> read_preferences_argument(
    const nlohmann::json& preferences);

// The command's work once the caller check has passed. `preferences` is the argument as sent;
// a record that cannot be read gives the shell's argument error, one that reads but is not
// acceptable "invalid_preferences", both before anything changes.
asio::awaitable<std::expected<void, std::string>> preferences_set(
    std::shared_ptr<shell::AppState> state, std::shared_ptr<DeliveryPorts> ports,
    nlohmann::json preferences);

}  // namespace orvane::delivery
