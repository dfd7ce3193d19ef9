// What the update commands are given at registration: the configuration text they read the
// updater section from, the running version, and the application's operations they use.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::updates {

struct UpdatePorts {
  // Pauses delivery and saves it as disabled; an error text fails the installation.
  std::function<std::expected<void, std::string>(const std::shared_ptr<shell::AppState>&)>
      pause_delivery;
  // Hides the placement on the main thread; false when the closure could not run or its reply
  // was lost.
  std::function<asio::awaitable<bool>(std::shared_ptr<shell::AppState>)> hide_on_main;
  std::function<void(shell::AppState&, std::string_view message, nlohmann::json data)>
      emit_engine_event;
  // Installs a verified package of `version` beside the running one and makes it current.
  // Empty when the program does not run from an install tree: an installation is then refused
  // before anything is downloaded or paused.
  std::function<std::expected<void, std::string>(std::span<const std::uint8_t> package,
                                                 std::string_view version)>
      install;
  // Restarts into the installed version; does not return in the application.
  std::function<void()> restart;
  // Whether `version` was installed here before and rolled back after a failed start: it is not
  // offered again.
  std::function<bool(std::string_view version)> rolled_back;
};

struct UpdateSettings {
  std::string config_text;  // the configuration document, verbatim
  std::string running_version;
  // Development and test builds: the port the updater's requests connect to.
  std::optional<std::uint16_t> connect_port;
  UpdatePorts ports;
};

}  // namespace orvane::updates
