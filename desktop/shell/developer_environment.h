#pragma once
// developer_environment_set in a release build: the argument is decoded and the caller checked
// (their errors answer), then endpoint switching is refused. Nothing else happens.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/shell/command.h"

namespace orvane::desktop {

inline constexpr std::string_view kEndpointSwitchingRefused =
    "Endpoint switching is available in developer builds only.";

// The caller check every command runs after decoding its arguments.
using CallerCheck = std::function<std::expected<void, std::string>(const shell::CommandCall&)>;

shell::CommandResult developer_environment_set_release(const shell::CommandCall& call,
                                                       const CallerCheck& check_trusted_window);

}  // namespace orvane::desktop
