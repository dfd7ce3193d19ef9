// The commands of the shell itself: the four answered at once (app_info, diagnostics_get,
// take_offer_request, software_update_info) and developer_environment_set.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/preferences.h"
#include "desktop/shell/app_state.h"
#include "desktop/shell/developer_environment.h"
#include "platform/shell/command_table.h"

namespace orvane::shell {

inline constexpr std::string_view kDiagnosticsUnavailable =
    "Delivery diagnostics are available in the development app only.";

// What app_info answers (and reset_device after a reset). Written as one JSON object with
// its keys, and those of "os_support" and "preferences", in byte order.
struct AppInfo {
  bool configured = false;  // backend base URL and publishable key both set
  bool developer_build = false;
  std::string device_id;
  std::string endpoint_environment;
  nlohmann::json os_support;  // os_support_record of the gate
  std::string platform = "macos";
  core::Preferences preferences;
  bool production_configured = false;  // a developer build with separate production endpoints
  bool restoring_delivery = false;     // saved as enabled, generation still even
  std::string supabase_key;
  std::string supabase_url;
};

void to_json(nlohmann::json& out, const AppInfo& info);

// Takes the saved-record lock for the copy; the generation is read under it.
AppInfo app_info_snapshot(AppState& state);

// The pending offer request, taken out of its slot (so it is answered once), or null. Null,
// with the request left in place, while the version gate holds offers.
nlohmann::json take_offer_request(AppState& state);

// {"enabled": true, "version": version}.
nlohmann::json software_update_info(std::string_view version);

// Registers this module's commands. `app_version` is the configuration document's version;
// `switch_endpoints` is the build's developer_environment_set. False when one of them was
// already registered (the first one stays).
bool register_app_commands(CommandTable& table, std::string app_version,
                           EndpointSwitch switch_endpoints);

}  // namespace orvane::shell
