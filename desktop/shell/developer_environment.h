#pragma once
// developer_environment_set in a release build: after its argument is decoded and the caller
// checked (the command bridge does both), endpoint switching is refused. Nothing else happens.

#include <string_view>

namespace orvane::desktop {

inline constexpr std::string_view kEndpointSwitchingRefused =
    "Endpoint switching is available in developer builds only.";

}  // namespace orvane::desktop
