/*
 * Connects the update commands to the install tree the running program comes from.
 * find_install_place derives that tree and the program's own version folder from the running
 * executable's path. update_settings always fills the pause, hide and engine-event ports, and adds
 * the install, restart and rollback ports only when a tree was found. start_confirmation returns
 * the callback that confirms this version's start and clears leftovers when no update operation
 * holds the lock.
 */
#include "desktop/app/update_wiring.h"

#include <filesystem>
#include <system_error>

#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/shell/build_settings.h"
#include "desktop/shell/delivery_controls.h"
#include "platform/updater/package_unpack.h"

namespace orvane::desktop {
namespace fs = std::filesystem;
namespace {

// The package is unpacked into a new version folder, which is then made current. On failure the
// folder is removed unless `current` already names it, and the unpack or switch error is returned
// either way.
std::expected<void, std::string> install_into(const updater::InstallRoot& root,
                                              std::span<const std::uint8_t> package,
                                              std::string_view version, std::string_view own) {
  auto folder = root.new_version_folder(version);
  if (!folder) return std::unexpected(folder.error());
  auto installed = [&]() -> std::expected<void, std::string> {
    if (auto unpacked = updater::unpack_package(package, *folder); !unpacked) return unpacked;
    // It becomes current only when it holds the program and its decoder.
    return root.make_current(*folder, own);
  }();
  // A folder that `current` names is what the next start runs.
  if (!installed && root.current_name() != folder->filename().string()) {
    // Removal is best effort; its own error is dropped so the install's error is the one reported.
    std::error_code ignored;
    fs::remove_all(*folder, ignored);
  }
  return installed;
}

}  // namespace

std::optional<InstallPlace> find_install_place() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  auto root = updater::InstallRoot::of_program(program);
  if (!root) return std::nullopt;
  // `own` is the name of the folder two levels above the executable. For a program at R/X/D/exe it
  // is X.
  return InstallPlace{.root = std::move(*root),
                      .own = program.parent_path().parent_path().filename().string()};
}

updates::UpdateSettings update_settings(shell::Application& shell, const AppContext& context,
                                        const std::optional<InstallPlace>& install) {
  updates::UpdateSettings settings;
  settings.config_text = std::string(context.config_text);
  settings.running_version = context.package.version;
  // A build-time port of zero means no override, leaving the settings' own connect port.
  if (build_settings::kUpdaterConnectPort != 0) {
    settings.connect_port = static_cast<std::uint16_t>(build_settings::kUpdaterConnectPort);
  }
  settings.ports.pause_delivery = shell::pause_delivery;
  settings.ports.hide_on_main =
      [](std::shared_ptr<shell::AppState> state) -> asio::awaitable<bool> {
    // The caller only learns whether hiding on the main thread succeeded, not why it did not.
    auto hidden = co_await bridge::hide_on_main(std::move(state));
    co_return hidden.has_value();
  };
  settings.ports.emit_engine_event = shell::emit_engine_event;
  // A copy that runs from elsewhere has nothing to install into, and nothing was rolled back.
  if (!install) return settings;
  const updater::InstallRoot& root = install->root;
  // The root is copied into the port, so the port keeps working after the caller's InstallPlace is
  // gone.
  settings.ports.install = [root, own = install->own](std::span<const std::uint8_t> package,
                                                      std::string_view version) {
    return install_into(root, package, version, own);
  };
  // Through the launcher, which watches the new version's first start.
  settings.ports.restart = [&shell, launcher = root.launcher().string()] {
    shell.restart_into(launcher);
  };
  settings.ports.rolled_back = [root](std::string_view version) {
    return root.rolled_back(version);
  };
  return settings;
}

std::function<void(const std::shared_ptr<shell::AppState>&)> start_confirmation(
    const std::optional<InstallPlace>& install) {
  if (!install) return nullptr;
  return [root = install->root, own = install->own](const std::shared_ptr<shell::AppState>& state) {
    root.confirm_start(own);
    // confirm_start always runs. Leftovers are removed only if the update lock is free, and the
    // held lock is released at the end of this statement.
    if (auto held = state->updates.lock.try_lock()) root.remove_leftovers(own);
  };
}

}  // namespace orvane::desktop
