#pragma once
// The policies that hold window "main": a close request hides it, it navigates only within
// the application's own origin, and it opens no new windows and no downloads.

#include <string_view>

#include "platform/shell/application.h"

namespace orvane::desktop {

// The window-event handler: on a close request keeps the window and hides it (posted to the
// main thread); every other event is ignored.
void close_to_hide(shell::Application& app, shell::Window& window, shell::WindowEvent& event);

// Allows a navigation exactly when its URL is of the application's own origin.
bool navigation_filter(std::string_view url);

// Refuses every request to open a window.
bool refuse_new_window(std::string_view url);

// Refuses every download to start; the finished notice (which then cannot occur) answers true.
bool refuse_downloads(shell::DownloadEvent event);

// The three policies set-up attaches to window "main".
shell::WindowPolicies main_window_policies();

}  // namespace orvane::desktop
