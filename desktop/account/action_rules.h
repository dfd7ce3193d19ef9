// Per-action rules of the backend action call: how long a request may take, and which replies
// count only while the same signed-in session is current.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "platform/runtime/clock.h"

namespace orvane::account {

// Payment-provider actions wait on the provider and get longer.
inline constexpr std::array<std::string_view, 4> kLongActions = {
    "checkout", "payout_refresh", "payout_onboard", "refund_request"};
inline constexpr runtime::Duration kLongActionTimeout = std::chrono::seconds(75);
inline constexpr runtime::Duration kActionTimeout = std::chrono::seconds(15);

// Replies that describe or change the signed-in session itself.
inline constexpr std::array<std::string_view, 10> kSessionBoundActions = {
    "sessions_page",    "policy_status",   "policy_accept",  "security_status",
    "sign_out_others",  "mfa_trust_begin", "mfa_trust_bind", "mfa_trust_commit",
    "mfa_trust_status", "mfa_trust_cancel"};

// Of those, the two whose failures count whatever session is current by then: only their
// replies are held to the session that sent them.
inline constexpr std::array<std::string_view, 2> kPolicyActions = {"policy_status",
                                                                   "policy_accept"};

constexpr bool listed(std::string_view action, auto const& names) {
  return std::find(names.begin(), names.end(), action) != names.end();
}

constexpr runtime::Duration action_timeout(std::string_view action) {
  return listed(action, kLongActions) ? kLongActionTimeout : kActionTimeout;
}

constexpr bool is_session_bound(std::string_view action) {
  return listed(action, kSessionBoundActions);
}

constexpr bool failure_is_session_bound(std::string_view action) {
  return is_session_bound(action) && !listed(action, kPolicyActions);
}

}  // namespace orvane::account
