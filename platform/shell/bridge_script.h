#pragma once
// The script the shell injects at document start into the top frame of its own pages: the
// desktop flag and the command key that the page-side bridge (web/src/bridge) sends with every
// call. Frames of other origins cannot read it; the key is why their messages are refused.

#include <string>
#include <string_view>

namespace orvane::shell::detail {

inline constexpr const char* kMessageHandlerName = "orvane";

std::string bridge_script(std::string_view command_key);

}  // namespace orvane::shell::detail
