#pragma once
// The script the shell injects at document start into the top frame of its own pages. It holds
// the command key in a closure and defines window.__orvaneBridge, the primitive the page-side
// bridge module (web/src/bridge) builds on.

#include <string>
#include <string_view>

namespace orvane::shell::detail {

inline constexpr const char* kMessageHandlerName = "orvane";

std::string bridge_script(std::string_view command_key);

}  // namespace orvane::shell::detail
