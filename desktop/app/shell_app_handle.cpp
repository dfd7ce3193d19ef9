/*
 * Forwards the running shell's operations. Emits to window "main", exit and restart are posted
 * through the main-thread dispatcher and report whether the post was taken, while the lasting emit
 * and the window reveal call the application directly.
 */
#include "desktop/app/shell_app_handle.h"

namespace orvane::desktop {

ShellAppHandle::ShellAppHandle(shell::Application& app)
    : app_(app), dispatcher_(app.dispatcher()) {}

bool ShellAppHandle::emit_to_main(std::string_view event, nlohmann::json payload) {
  // Posted as a whole: the shell is touched only by the loop, while it runs.
  return dispatcher_->try_post(
      [&app = app_, event = std::string(event), payload = std::move(payload)]() mutable {
        // `mutable` lets the captured event and payload be moved on into the call.
        app.emit_to(std::string(kMainWindowLabel), std::move(event), std::move(payload));
      });
}

void ShellAppHandle::emit_lasting_to_main(std::string_view event, nlohmann::json payload) {
  app_.emit_lasting_to(std::string(kMainWindowLabel), std::string(event), std::move(payload));
}

// False when no window "main" exists; otherwise whether the window is visible after show().
bool ShellAppHandle::reveal_main_window() {
  shell::Window* window = app_.window(kMainWindowLabel);
  if (!window) return false;
  window->show();
  return window->visible();
}

bool ShellAppHandle::exit(int status) {
  return dispatcher_->try_post([&app = app_, status] { app.exit(status); });
}

void ShellAppHandle::restart() {
  dispatcher_->try_post([&app = app_] { app.restart(); });
}

}  // namespace orvane::desktop
