// The account label of the sidebar's profile button and the header badge.
import type { AccountSummary } from "../client/account";
import type { AppInfo } from "../client/types";

export function accountLabel(info: AppInfo | null, me: AccountSummary | null, restoring = false): string {
  if (info?.developer_build && info.endpoint_environment === "production") return "Production endpoints · real money";
  if (me?.environment === "live") return "Live account";
  if (me) return "Test account";
  if (restoring) return "Restoring your sign-in";
  if (info?.configured) return "Sign in to your account";
  return "Preview workspace";
}
