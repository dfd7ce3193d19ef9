// Which backend a run talks to, decided once at start: a release build has its one set of
// endpoints, called "production"; a developer build carries development endpoints and may
// carry production ones, and starts with the environment last chosen (endpoint_switching.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/http/backend_config.h"

namespace orvane::shell {

inline constexpr std::string_view kDevelopmentEnvironment = "development";
inline constexpr std::string_view kProductionEnvironment = "production";

struct EndpointChoice {
  http::BackendConfig backend;
  std::string environment{kProductionEnvironment};
  bool developer_build = false;
  // A developer build carries production endpoints apart from its development ones.
  bool production_configured = false;
};

}  // namespace orvane::shell
