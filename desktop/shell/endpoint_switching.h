// Endpoint switching of a developer build. The environment chosen last is kept in the data
// folder; each start talks to that environment's endpoints (both sets fixed at build time),
// and developer_environment_set signs out, keeps the new choice and ends the process so that
// the next start uses it. A release build links none of this.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/shell/app_state.h"
#include "desktop/shell/endpoint_choice.h"
#include "platform/http/backend_config.h"
#include "platform/runtime/asio.h"
#include "platform/shell/command.h"

namespace orvane::shell {

inline constexpr std::string_view kDeveloperEnvironmentFileName = "developer-environment";
// Set to exactly "1" by a script that starts the program again itself when it exits with
// kSupervisedRestartStatus.
inline constexpr const char* kSupervisedVariable = "ORVANE_DEV_SUPERVISED";
inline constexpr int kSupervisedRestartStatus = 42;

// The production endpoints when the data folder's choice is exactly "production" and the build
// carries production endpoints apart from the development ones; else the development ones.
EndpointChoice choose_developer_endpoints(const std::filesystem::path& data_folder,
                                          http::BackendConfig development,
                                          http::BackendConfig production);

// developer_environment_set in a developer build, after the caller check: signs out as
// sign_out does (its error is the answer), writes `environment` to the data folder's choice
// through a temporary file and a rename, then exits with kSupervisedRestartStatus when
// ORVANE_DEV_SUPERVISED is exactly "1", else restarts. Answers null once the exit or restart
// is asked for.
asio::awaitable<CommandResult> switch_endpoints(std::shared_ptr<AppState> state,
                                                std::string environment);

}  // namespace orvane::shell
