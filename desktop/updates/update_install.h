// software_update_install: installs the pending offer after confirming it with the backend,
// with delivery paused, and restarts into it.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/shell/app_state.h"
#include "desktop/updates/update_settings.h"
#include "platform/runtime/asio.h"

namespace orvane::updates {

inline constexpr auto kOfferLifetime = std::chrono::seconds(1200);
inline constexpr auto kConfirmRequestTimeout = std::chrono::seconds(20);

// Sends one message on the command's progress channel; false when it could not be delivered.
using ProgressSink = std::function<bool(const nlohmann::json&)>;

// After the caller check. Fails with a text; on success it restarts through the ports and
// never completes (its locks stay held until the process is replaced or ends).
asio::awaitable<std::expected<nlohmann::json, std::string>> install_update(
    std::shared_ptr<shell::AppState> state, const UpdateSettings& settings, std::string version,
    ProgressSink progress);

}  // namespace orvane::updates
