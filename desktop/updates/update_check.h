// software_update_check: asks the updater whether a newer signed build is offered and, when
// one is whose package address passes the rule, keeps it as the pending offer.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/shell/app_state.h"
#include "desktop/updates/update_settings.h"
#include "platform/runtime/asio.h"
#include "platform/updater/updater.h"

namespace orvane::updates {

inline constexpr auto kCheckDeadline = std::chrono::seconds(20);
inline constexpr auto kCheckRequestTimeout = std::chrono::seconds(120);
inline constexpr std::size_t kNotesScalars = 5000;

// The updater over the state's backend client with this request time-out.
std::expected<updater::Updater, std::string> set_up_updater(shell::AppState& state,
                                                            const UpdateSettings& settings,
                                                            runtime::Duration timeout);

// After the caller check: null, {"notes", "version"}, or a failure text.
asio::awaitable<std::expected<nlohmann::json, std::string>> check_for_update(
    std::shared_ptr<shell::AppState> state, const UpdateSettings& settings);

}  // namespace orvane::updates
