/*
 * Registers the two update commands on the command table. The settings are moved into one shared
 * const copy that both handlers capture, so they outlive this call. The install command parses its
 * "version" text and "progress" channel into InstallArguments and wraps the channel as the
 * ProgressSink it gives install_update.
 */
#include "desktop/updates/update_commands.h"

#include <memory>

#include "desktop/shell/command_bridge.h"
#include "desktop/updates/update_check.h"
#include "desktop/updates/update_install.h"

namespace orvane::updates {
namespace {

struct InstallArguments {
  std::string version;
  shell::Channel progress;
};

std::expected<InstallArguments, std::string> install_arguments(const shell::CommandCall& call) {
  auto version = call.text_arg("version");
  // The first missing or malformed argument's error is returned, version before progress.
  if (!version) return std::unexpected(version.error());
  auto progress = call.channel_arg("progress");
  if (!progress) return std::unexpected(progress.error());
  return InstallArguments{std::move(*version), std::move(*progress)};
}

}  // namespace

bool register_update_commands(shell::CommandTable& table, UpdateSettings settings) {
  auto shared = std::make_shared<const UpdateSettings>(std::move(settings));
  // Using &= runs both registrations even when the first fails, and the result is false if either
  // fails.
  bool added = true;
  added &= shell::add_task_command(
      table, "software_update_check", shell::no_arguments,
      [shared](std::shared_ptr<shell::AppState> state,
               shell::NoArguments) -> asio::awaitable<shell::CommandResult> {
        co_return co_await check_for_update(std::move(state), *shared);
      });
  added &= shell::add_task_command(
      table, "software_update_install", install_arguments,
      [shared](std::shared_ptr<shell::AppState> state,
               InstallArguments args) -> asio::awaitable<shell::CommandResult> {
        // The channel moves into the sink. send's result is returned, though install_update does
        // not look at it.
        ProgressSink progress = [channel = std::move(args.progress)](const nlohmann::json& m) {
          return channel.send(m);
        };
        co_return co_await install_update(std::move(state), *shared, std::move(args.version),
                                          std::move(progress));
      });
  return added;
}

}  // namespace orvane::updates
