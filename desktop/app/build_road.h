// What sets a developer build apart from a release build: the endpoints a start talks to, and
// what developer_environment_set and test_delivery_start do once their arguments and caller
// have passed. The program links developer_road.cpp or release_road.cpp as
// ORVANE_DEVELOPER_BUILD says; only the developer road links endpoint switching and the test
// placements, so a release build carries no road into them.
#pragma once

#include <filesystem>

#include "desktop/delivery/test_delivery_commands.h"
#include "desktop/shell/developer_environment.h"
#include "desktop/shell/endpoint_choice.h"

namespace orvane::desktop {

struct BuildRoad {
  shell::EndpointChoice endpoints;
  shell::EndpointSwitch switch_endpoints;
  delivery::TestDeliveryStart start_test_delivery;
};

// `data_folder` exists; a developer build reads its last choice of endpoints there.
BuildRoad build_road(const std::filesystem::path& data_folder);

}  // namespace orvane::desktop
