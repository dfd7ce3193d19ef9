/*
 * Decides at each start of a developer build which backend set it talks to, and switches that
 * choice on request. choose_developer_endpoints reads the choice file in the data folder.
 * switch_endpoints signs out, rewrites that same file and then ends or restarts the process, so
 * the new choice takes effect only at the next start.
 */
#include "desktop/shell/endpoint_switching.h"

#include <cstdlib>
#include <utility>

#include "desktop/account/sign_out.h"
#include "desktop/shell/command_bridge.h"
#include "desktop/shell/whole_file.h"

namespace orvane::shell {

EndpointChoice choose_developer_endpoints(const std::filesystem::path& data_folder,
                                          http::BackendConfig development,
                                          http::BackendConfig production) {
  // Production counts as configured only when it is connected and its base URL differs from the
  // development one, so a build whose two sets share a URL stays on development.
  const bool production_configured =
      production.connected() && production.base_url != development.base_url;
  const auto chosen = read_whole_file(data_folder / kDeveloperEnvironmentFileName);
  // A missing or unreadable file, or any content other than exactly "production" (a trailing
  // newline included), selects development.
  const bool production_chosen =
      production_configured && chosen && *chosen == kProductionEnvironment;
  return EndpointChoice{
      .backend = production_chosen ? std::move(production) : std::move(development),
      .environment =
          std::string(production_chosen ? kProductionEnvironment : kDevelopmentEnvironment),
      .developer_build = true,
      .production_configured = production_configured,
  };
}

asio::awaitable<CommandResult> switch_endpoints(std::shared_ptr<AppState> state,
                                                std::string environment) {
  // Sign-out runs before anything else, so when it fails the choice file is untouched and the
  // process keeps running.
  auto signed_out = co_await account::sign_out_flow(state);
  if (!signed_out) co_return command_error(signed_out.error());
  // A failed write answers the generic failure and neither exits nor restarts.
  if (!replace_whole_file(state->data_folder / kDeveloperEnvironmentFileName, environment)) {
    co_return command_error(kGenericFailure);
  }
  const char* supervised = std::getenv(kSupervisedVariable);
  if (supervised != nullptr && std::string_view(supervised) == "1") {
    state->app->exit(kSupervisedRestartStatus);
  } else {
    state->app->restart();
  }
  co_return nlohmann::json(nullptr);
}

}  // namespace orvane::shell
