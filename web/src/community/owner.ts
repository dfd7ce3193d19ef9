// The growth owner of an account: invitations and community state belong to one.
import type { AccountSummary } from "../client/account";
import type { AppInfo } from "../client/types";

export function growthOwner(info: AppInfo | null, me: AccountSummary | null): string | null {
  return info && me ? `${info.supabase_url}/${me.environment}/${me.user_id}` : null;
}
