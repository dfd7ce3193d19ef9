// A release build: its one set of endpoints, and both refusals.
#include "desktop/app/build_road.h"
#include "platform/http/backend_config.h"

namespace orvane::desktop {

BuildRoad build_road(const std::filesystem::path&) {
  return BuildRoad{
      .endpoints = {.backend = http::backend_config_from_build_settings()},
      .switch_endpoints = shell::refuse_endpoint_switching,
      .start_test_delivery = delivery::refuse_test_delivery,
  };
}

}  // namespace orvane::desktop
