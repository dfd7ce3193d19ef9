// Start-up: the set-up hook the web-view shell runs once, on the main thread, when its loop is
// ready. It opens window "main", starts the native layer, builds the application state from
// what the data folder holds and hands it to the shell's registry; the start is confirmed
// later, once the page and the engine have run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "desktop/shell/app_context.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/endpoint_choice.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"
#include "platform/shell/application.h"
#include "platform/shell/state_registry.h"

namespace orvane::desktop {

// What the program hands set-up.
struct StartInputs {
  std::filesystem::path data_folder;  // created already (it holds the instance lock)
  shell::EndpointChoice endpoints;
  runtime::Clock* clock = nullptr;  // outlives the state
  asio::any_io_executor executor;   // the workers'
  // The delivery engine's own thread: its twice-a-second pass then wakes one thread, not the
  // workers handing their shared reactor to one another.
  asio::any_io_executor engine_executor;
  std::span<const std::uint8_t> status_icon;
  // Runs once this start has succeeded: the workspace page has loaded and run its own script,
  // and the delivery engine has run its first pass. On a worker; may be empty.
  std::function<void(const std::shared_ptr<shell::AppState>&)> confirm_start{};
};

// The set-up hook; gives the state it started, whose backend client the program shuts down once
// the workers have stopped. An error ends the loop, and the program, with it.
std::expected<std::shared_ptr<shell::AppState>, std::string> setup_app(shell::Application& app,
                                                                       const AppContext& context,
                                                                       const StartInputs& inputs);

// Set-up's steps from reading the data folder to the first log lines, once window "main" and
// the native layer exist: the saved record read (an unusable one kept aside), repaired and
// written back, the log loaded, the macOS gate decided, the backend client built, the state
// built and the native layer's log lines sent to its log. Main thread.
std::expected<std::shared_ptr<shell::AppState>, std::string> build_started_state(
    std::shared_ptr<shell::AppHandle> app, const StartInputs& inputs);

// Set-up's last steps, once the state is built: the status-menu controls set to the restoring
// decision, the gate's notice when offers are held, the native signal callback, the state
// handed to the registry, and only then the tasks: the saved-delivery recovery when delivery
// is to be restored, and the delivery engine (on `engine_executor`, calling
// `after_first_pass` once its first pass is done). Main thread.
void start_with_state(const std::shared_ptr<shell::AppState>& state, shell::StateRegistry& registry,
                      const asio::any_io_executor& engine_executor,
                      std::function<void()> after_first_pass = {});

}  // namespace orvane::desktop
