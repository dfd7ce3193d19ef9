// What a browser tab knows of "where it runs", in the shape the pages read from the application:
// no Mac, so no saved preferences, no registered device and no endpoints to switch.
import type { AppInfo } from "../client/types";
import type { BackendConfig } from "./backend-config";

export function browserRecord(config: BackendConfig, deviceId: string): AppInfo {
  return {
    configured: config.url !== "" && config.key !== "",
    developer_build: false,
    device_id: deviceId,
    endpoint_environment: "development",
    // A browser has no macOS version to hold back the offers.
    os_support: { macos_version: "", message: "", minimum_required: "", status: "supported", supported: true },
    platform: "browser",
    preferences: {
      enabled: false,
      mode: "menu",
      display_interval_minutes: 1,
      sound: true,
      quiet: false,
      quiet_start: 22,
      quiet_end: 8,
    },
    production_configured: false,
    restoring_delivery: false,
    supabase_key: config.key,
    supabase_url: config.url,
  };
}
