/*
 * Implements the policies of window "main". A close request becomes a hide posted to the
 * dispatcher, navigation is checked against the trusted origin, and new windows and download
 * starts are refused.
 */
#include "desktop/shell/window_policies.h"

#include "desktop/shell/trusted_origin.h"

namespace orvane::desktop {

void close_to_hide(shell::Application& app, shell::Window& window, shell::WindowEvent& event) {
  if (event.kind() != shell::WindowEvent::Kind::kCloseRequested) return;
  event.prevent_close();
  // Posting can fail only while the shell shuts down; the window then goes with it.
  app.dispatcher()->post([&app, label = window.label()] {
    if (shell::Window* target = app.window(label)) target->hide();
  });
}

bool navigation_filter(std::string_view url) { return is_trusted_origin_text(url); }

bool refuse_new_window(std::string_view) { return false; }

bool refuse_downloads(shell::DownloadEvent event) {
  return event == shell::DownloadEvent::kFinished;
}

shell::WindowPolicies main_window_policies() {
  return {.navigation = navigation_filter,
          .new_window = refuse_new_window,
          .download = refuse_downloads};
}

}  // namespace orvane::desktop
