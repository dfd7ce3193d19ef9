/*
 * Gates workspace requests before they reach the backend. The name must match an entry of
 * kWorkspaceActions exactly. Names in kOfferGatedActions fail with the macos_version_gate text
 * unless the gate reports supported. Finally, the payload's compact JSON must fit within
 * kWorkspacePayloadLimit bytes. The checks run in that order and the first failure is returned, so
 * an unknown name never reaches the gate or the serialisation.
 */
#include "desktop/account/workspace_action.h"

#include <algorithm>

#include "desktop/shell/app_state.h"
#include "desktop/shell/failure_trace.h"
#include "platform/json/write.h"

namespace orvane::account {

// The declared size must equal the number of names: surplus slots would hold empty string_views,
// and an empty action would then match and pass.
const std::array<std::string_view, 65> kWorkspaceActions = {
    "me", "account_access", "support_page", "support_create", "support_cancel_deletion",
    "account_export", "campaigns", "create_campaign", "edit_campaign", "campaign_archive",
    "archived_campaigns_page", "campaign_state", "fund_test", "checkout", "upload_asset",
    "withdraw", "withdrawals", "history", "history_page", "ad_report", "withdrawals_page",
    "funding_page", "financial_request_status", "refund_options", "refund_status",
    "refund_request", "refunds", "devices", "device_status", "revoke_device", "payout_onboard",
    "payout_refresh", "offer_open", "offer_save", "offer_unsave", "offers_page",
    "contact_create", "contacts_page", "contact_reply", "contact_close", "contact_block",
    "destination_check", "security_status", "mfa_trust_begin", "mfa_trust_bind",
    "mfa_trust_commit", "mfa_trust_status", "mfa_trust_cancel", "policy_status",
    "policy_accept", "sessions_page", "sign_out_others", "promo_status", "promo_claim",
    "growth_account_status", "growth_account_update", "growth_account_visit",
    "growth_referral_link", "growth_referral_accept", "growth_profile", "growth_profile_update",
    "growth_discovery", "growth_advertiser_status", "campaign_continue_paid",
    "campaign_outcomes",
};

// Each entry must also appear in kWorkspaceActions, or it is refused as unsupported before this
// list is consulted.
const std::array<std::string_view, 10> kOfferGatedActions = {
    "offer_open",    "offer_save",    "offer_unsave",  "offers_page",    "contacts_page",
    "contact_reply", "contact_close", "contact_block", "contact_create", "growth_discovery",
};

namespace {

// A linear search templated on N so that both lists of different sizes share it.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

std::expected<void, std::string> check_workspace_action(std::string_view action,
                                                        const nlohmann::json& payload,
                                                        const shell::MacosGate& gate) {
  if (!contains(kWorkspaceActions, action)) return std::unexpected("Unsupported command.");
  if (gate.status != shell::GateStatus::supported && contains(kOfferGatedActions, action)) {
    return std::unexpected(shell::macos_version_gate(gate));
  }
  // The payload is serialised only to measure it, so the cost grows with its size.
  auto text = json::write(payload, json::Layout::compact);
  if (!text) {
    // A write failure is traced with the action name and its detail, while the caller gets only
    // the generic failure text.
    shell::trace_generic_failure(action, "the caller check", text.error());
    return std::unexpected(std::string(shell::kGenericFailure));
  }
  // The limit is inclusive: exactly 3,000,000 bytes passes and one more is refused.
  if (text->size() > kWorkspacePayloadLimit) return std::unexpected("Request too large.");
  return {};
}

}  // namespace orvane::account
