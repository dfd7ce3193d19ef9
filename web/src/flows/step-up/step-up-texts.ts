// The words the step-up dialog builds around the interrupted action.
import type { SecurityStatus } from "../../security/trust-record";

const LABELS: Readonly<Record<string, string>> = {
  checkout: "campaign checkout",
  withdraw: "withdrawal request",
  payout_onboard: "payout setup",
  payout_refresh: "payout account refresh",
  refund_request: "refund request",
  account_export: "account export",
  support_create: "account deletion request",
};

export function actionLabel(action: string): string {
  return Object.hasOwn(LABELS, action) ? LABELS[action] : "sensitive action";
}

/** Why no authenticator can verify, and which button leads on. */
export function noFactorText(label: string, status: SecurityStatus): { text: string; button: string } {
  const { recovery, bootstrap, provider_enrolled } = status.factor_trust;
  const openSecurity = "Open Security settings";
  if (recovery?.reason === "all_trust_lost") {
    return { text: `${label} needs a trusted authenticator, but trust was lost for this account. Contact Support for recovery; your request is kept.`, button: openSecurity };
  }
  if (recovery?.reason === "incarnation_replaced") {
    return { text: `${label} needs a trusted authenticator, but this account security incarnation changed. Contact Support for recovery; your request is kept.`, button: openSecurity };
  }
  if (bootstrap === "migration_required") {
    return { text: `${label} needs a trusted authenticator, and this legacy account needs a security migration. Contact Support before continuing; your request is kept.`, button: openSecurity };
  }
  const setUp = "Set up an authenticator";
  if (provider_enrolled) {
    return { text: `${label} needs a trusted authenticator. A provider authenticator is enrolled, but it is not trusted for sensitive actions yet. Open Security to finish setup, then come back and continue.`, button: setUp };
  }
  return { text: `${label} needs a verification code, but no authenticator is set up on this account yet. Your unfinished request is kept — set up an authenticator first, then come back and continue.`, button: setUp };
}
