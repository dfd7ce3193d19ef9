// The account-summary fields the Overview reads, each with its fallback when absent.
import type { AccountSummary } from "../../client/account";
import { isRecord } from "../../client/records";
import { accountMoney } from "../../money/account-money";

function settings(me: AccountSummary | null): Record<string, unknown> {
  return isRecord(me?.settings) ? (me.settings as Record<string, unknown>) : {};
}

export function microsField(me: AccountSummary | null, field: string): number | null {
  const value = me?.[field];
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

export function deliveryAvailable(me: AccountSummary | null): boolean {
  return settings(me).delivery_available !== false;
}

export function withdrawalMinimum(me: AccountSummary | null): number {
  const value = settings(me).withdrawal_min_micros;
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export function payoutCountries(me: AccountSummary | null): string[] {
  return accountMoney(me).countries;
}
