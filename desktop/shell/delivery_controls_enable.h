// Enabling delivery: the device is registered with the backend first, and the switch turns on
// only if nothing paused it meanwhile. A library of its own: it calls the account module's
// backend action, and that module calls the pause operations.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {

inline constexpr std::string_view kSettingsChanged =
    "Ads remain paused because your settings changed.";

// `expected_generation` is the value the caller read before deciding to enable; any change
// since then (before, during or right after the registration) leaves delivery as that change
// left it and answers kSettingsChanged. Callers hold account_lock.
asio::awaitable<std::expected<void, std::string>> enable_delivery(
    std::shared_ptr<AppState> state, std::uint64_t expected_generation);

// How the registration reaches the backend: the reply value or an error text.
using RegisterDevice = std::function<asio::awaitable<std::expected<nlohmann::json, std::string>>(
    nlohmann::json body)>;

// The same with the registration sent through `register_device` (the backend action above
// uses account::call_backend_action).
asio::awaitable<std::expected<void, std::string>> enable_delivery(
    std::shared_ptr<AppState> state, std::uint64_t expected_generation,
    RegisterDevice register_device);

}  // namespace orvane::shell
