// The backend actions the pages send through `api`: the native side's allow-list, name for name,
// so that a misspelt action fails the typecheck instead of answering "Unsupported command.".
export const ACTIONS = [
  "me", "account_access", "support_page", "support_create", "support_cancel_deletion", "account_export",
  "campaigns", "create_campaign", "edit_campaign", "campaign_archive", "archived_campaigns_page",
  "campaign_state", "fund_test", "checkout", "upload_asset", "withdraw", "withdrawals", "history",
  "history_page", "ad_report", "withdrawals_page", "funding_page", "financial_request_status",
  "refund_options", "refund_status", "refund_request", "refunds", "devices", "device_status",
  "revoke_device", "payout_onboard", "payout_refresh", "offer_open", "offer_save", "offer_unsave",
  "offers_page", "contact_create", "contacts_page", "contact_reply", "contact_close", "contact_block",
  "destination_check", "security_status", "mfa_trust_begin", "mfa_trust_bind", "mfa_trust_commit",
  "mfa_trust_status", "mfa_trust_cancel", "policy_status", "policy_accept", "sessions_page",
  "sign_out_others", "promo_status", "promo_claim", "growth_account_status", "growth_account_update",
  "growth_account_visit", "growth_referral_link", "growth_referral_accept", "growth_profile",
  "growth_profile_update", "growth_discovery", "growth_advertiser_status", "campaign_continue_paid",
  "campaign_outcomes",
] as const;

export type Action = (typeof ACTIONS)[number];

/** Actions whose reply is dropped as "obsolete_request" when the sign-in epoch moved meanwhile. */
export const EPOCH_GUARDED_ACTIONS: ReadonlySet<Action> = new Set<Action>([
  "security_status",
  "sessions_page",
  "sign_out_others",
  "policy_status",
  "policy_accept",
  "mfa_trust_status",
  "mfa_trust_begin",
  "mfa_trust_bind",
  "mfa_trust_commit",
  "mfa_trust_cancel",
  "promo_status",
  "promo_claim",
  "create_campaign",
  "edit_campaign",
  "growth_advertiser_status",
  "campaign_continue_paid",
  "campaign_outcomes",
  "growth_account_status",
  "growth_account_update",
  "growth_account_visit",
  "growth_referral_link",
  "growth_referral_accept",
  "growth_profile",
  "growth_profile_update",
  "growth_discovery",
  "upload_asset",
]);
