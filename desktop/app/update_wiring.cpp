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

std::expected<void, std::string> install_into(const std::optional<updater::InstallRoot>& root,
                                              std::span<const std::uint8_t> package,
                                              std::string_view version) {
  if (!root) return std::unexpected("the program does not run from an install tree");
  auto folder = root->new_version_folder(version);
  if (!folder) return std::unexpected(folder.error());
  auto installed = [&]() -> std::expected<void, std::string> {
    if (auto unpacked = updater::unpack_package(package, *folder); !unpacked) return unpacked;
    std::error_code error;
    if (!fs::is_regular_file(*folder / updater::kProgramPath, error)) {
      return std::unexpected("the package holds no program");
    }
    return root->make_current(*folder);
  }();
  if (!installed) {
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
  return InstallPlace{.root = std::move(*root),
                      .own = program.parent_path().parent_path().filename().string()};
}

updates::UpdateSettings update_settings(shell::Application& shell, const AppContext& context,
                                        const std::optional<InstallPlace>& install) {
  updates::UpdateSettings settings;
  settings.config_text = std::string(context.config_text);
  settings.running_version = context.package.version;
  if (build_settings::kUpdaterConnectPort != 0) {
    settings.connect_port = static_cast<std::uint16_t>(build_settings::kUpdaterConnectPort);
  }
  std::optional<updater::InstallRoot> root;
  if (install) root = install->root;
  settings.ports = {
      .pause_delivery = shell::pause_delivery,
      .hide_on_main = [](std::shared_ptr<shell::AppState> state) -> asio::awaitable<bool> {
        auto hidden = co_await bridge::hide_on_main(std::move(state));
        co_return hidden.has_value();
      },
      .emit_engine_event = shell::emit_engine_event,
      .install = [root](std::span<const std::uint8_t> package,
                        std::string_view version) { return install_into(root, package, version); },
      // Through the launcher, which watches the new version's first start.
      .restart =
          [&shell, root] {
            if (root) shell.restart_into(root->launcher().string());
          },
  };
  return settings;
}

}  // namespace orvane::desktop
