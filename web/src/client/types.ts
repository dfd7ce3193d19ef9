// Records the native side answers with.

export interface Preferences {
  enabled: boolean;
  mode: "menu" | "card";
  display_interval_minutes: number;
  sound: boolean;
  quiet: boolean;
  quiet_start: number;
  quiet_end: number;
}

export interface OsSupport {
  macos_version: string;
  message: string;
  minimum_required: string;
  status: string;
  supported: boolean;
}

export interface AppInfo {
  configured: boolean;
  developer_build: boolean;
  device_id: string;
  endpoint_environment: string;
  os_support: OsSupport;
  platform: string;
  preferences: Preferences;
  production_configured: boolean;
  restoring_delivery: boolean;
  supabase_key: string;
  supabase_url: string;
}

export interface OfferRequest {
  demo: boolean;
  placement: string;
}

export interface UpdateInfo {
  enabled: boolean;
  version: string;
}

export type UpdateProgress =
  | { stage: "downloading"; downloaded: number; total: number | null }
  | { stage: "installing" };

export interface SessionHandover {
  access_token: string;
  refresh_token: string;
  expires_at?: number;
}

export interface EngineEvent {
  message: string;
  data: unknown;
}
