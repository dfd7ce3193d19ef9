/*
 * Builds the shell's own commands, and the data they answer with, from the shared AppState.
 * register_app_commands puts five handlers into the command table. app_info serializes
 * app_info_snapshot through to_json, diagnostics_get always answers an error, and
 * take_offer_request empties the pending-offer slot. software_update_info first checks the calling
 * window, then answers with the version captured at registration. developer_environment_set runs
 * whatever task the caller supplies; refuse_endpoint_switching is a task that always refuses.
 */
#include "desktop/shell/app_commands.h"

#include <utility>

#include "desktop/shell/command_bridge.h"
#include "desktop/shell/developer_environment.h"
#include "desktop/shell/macos_gate.h"

namespace orvane::shell {

void to_json(nlohmann::json& out, const AppInfo& info) {
  // nlohmann::json keeps object keys in byte order; converting the preferences from their
  // declared order re-sorts them too.
  out = nlohmann::json::object();
  out["configured"] = info.configured;
  out["developer_build"] = info.developer_build;
  out["device_id"] = info.device_id;
  out["endpoint_environment"] = info.endpoint_environment;
  out["os_support"] = info.os_support;
  out["platform"] = info.platform;
  out["preferences"] = nlohmann::json(core::preferences_to_json(info.preferences));
  out["production_configured"] = info.production_configured;
  out["restoring_delivery"] = info.restoring_delivery;
  out["supabase_key"] = info.supabase_key;
  out["supabase_url"] = info.supabase_url;
}

AppInfo app_info_snapshot(AppState& state) {
  AppInfo info;
  // Configured needs both the backend base and the publishable key; if either is empty, this is
  // false.
  info.configured = !state.backend_base.empty() && !state.publishable_key.empty();
  info.developer_build = state.developer_build;
  info.endpoint_environment = state.endpoint_environment;
  info.production_configured = state.production_configured;
  info.os_support = os_support_record(state.macos_gate);
  info.supabase_key = state.publishable_key;
  info.supabase_url = state.backend_base;
  auto saved = state.saved.lock();
  info.device_id = saved->device_id;
  info.preferences = saved->preferences;
  // True only when the saved preferences enable delivery while DeliveryGeneration::is_enabled
  // reports the current generation as not enabled.
  info.restoring_delivery = saved->preferences.enabled &&
                            !DeliveryGeneration::is_enabled(state.delivery_generation.read());
  return info;
}

nlohmann::json take_offer_request(AppState& state) {
  if (state.macos_gate.status != GateStatus::supported) return nullptr;
  std::optional<nlohmann::json> request =
      state.pending_offer.with([](auto& slot) { return std::exchange(slot, std::nullopt); });
  // An empty slot also answers JSON null, the same as the gated case.
  return request ? std::move(*request) : nlohmann::json(nullptr);
}

nlohmann::json software_update_info(std::string_view version) {
  return {{"enabled", true}, {"version", version}};
}

bool register_app_commands(CommandTable& table, std::string app_version,
                           EndpointSwitch switch_endpoints) {
  // Using &= means every command is still tried after a failed registration, and the result is
  // false if any one of them failed.
  bool added = true;
  added &= add_command_at_once(table, "app_info", no_arguments,
                               [](AppState& state, NoArguments) -> CommandResult {
                                 return nlohmann::json(app_info_snapshot(state));
                               });
  added &= add_command_at_once(table, "diagnostics_get", no_arguments,
                               [](AppState&, NoArguments) -> CommandResult {
                                 return command_error(kDiagnosticsUnavailable);
                               });
  added &= add_command_at_once(
      table, "take_offer_request", no_arguments,
      [](AppState& state, NoArguments) -> CommandResult { return take_offer_request(state); });
  // Reads no state, so it answers even before the state is managed.
  added &= add_listed_command(table, "software_update_info", Answered::at_once,
                              [version = std::move(app_version)](CommandCall call) {
                                // The trust check runs on every call: an untrusted window gets the
                                // check's error and never receives the version.
                                if (TrustCheck trusted = check_trusted_window(call); !trusted) {
                                  return call.answer(command_error(trusted.error()));
                                }
                                call.answer(software_update_info(version));
                              });
  // The caller supplies the task; refuse_endpoint_switching below has the shape of such a task.
  added &= add_task_command(table, "developer_environment_set", text_argument("environment"),
                            std::move(switch_endpoints));
  return added;
}

// Ignores the state and the requested environment and completes at once with the refusal error.
asio::awaitable<CommandResult> refuse_endpoint_switching(std::shared_ptr<AppState>, std::string) {
  co_return command_error(desktop::kEndpointSwitchingRefused);
}

}  // namespace orvane::shell
