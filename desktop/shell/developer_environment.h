// developer_environment_set after its argument is decoded and the caller checked (the command
// bridge does both): a release build refuses endpoint switching and nothing else happens; a
// developer build switches (endpoint_switching.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"
#include "platform/shell/command.h"

namespace orvane::desktop {

inline constexpr std::string_view kEndpointSwitchingRefused =
    "Endpoint switching is available in developer builds only.";

}  // namespace orvane::desktop

namespace orvane::shell {

// What developer_environment_set does with the `environment` text.
using EndpointSwitch =
    std::function<asio::awaitable<CommandResult>(std::shared_ptr<AppState>, std::string)>;

// The release build's.
asio::awaitable<CommandResult> refuse_endpoint_switching(std::shared_ptr<AppState>, std::string);

}  // namespace orvane::shell
