#pragma once
// The environment variables that make WebKit start a remote inspector server (a TCP one that
// WebDriver speaks to, and an HTTP one) in the process that uses WebKit.

namespace orvane::shell::detail {

// Removes both. Before GTK and WebKit start, and before other threads read the environment.
void clear_inspector_server_variables();

}  // namespace orvane::shell::detail
