// A developer build: the endpoints last chosen, endpoint switching and the test placements.
#include "desktop/app/build_road.h"
#include "desktop/delivery/test_placements.h"
#include "desktop/shell/endpoint_switching.h"
#include "platform/http/backend_config.h"

namespace orvane::desktop {

BuildRoad build_road(const std::filesystem::path& data_folder) {
  return BuildRoad{
      .endpoints =
          shell::choose_developer_endpoints(data_folder, http::backend_config_from_build_settings(),
                                            http::production_backend_config_from_build_settings()),
      .switch_endpoints = shell::switch_endpoints,
      .start_test_delivery = delivery::run_test_delivery_start,
  };
}

}  // namespace orvane::desktop
