// The texts and codes the factor requests and commands answer, as the workspace shows or maps
// them.
#pragma once

#include <string_view>

namespace orvane::account {

// Sentences shown to the user when a reply cannot be used; kAuthInvalidResponse is what the reply
// readers return on any failed check.
inline constexpr std::string_view kAuthUnexpectedResponse =
    "The sign-in service returned an unexpected response.";
inline constexpr std::string_view kAuthResponseTooLarge =
    "The sign-in service returned an unexpectedly large response.";
inline constexpr std::string_view kAuthInvalidResponse =
    "The sign-in service returned an invalid response. Please retry.";
inline constexpr std::string_view kAuthRequestRefused =
    "The sign-in service could not complete this request. Please retry.";

// mfa_verify returns kInvalidFactorId and kEnterSixDigitCode from its argument checks, before any
// request is sent.
inline constexpr std::string_view kEnterAuthenticatorName = "Enter a name for the authenticator.";
inline constexpr std::string_view kAuthenticatorNameTooLong = "The authenticator name is too long.";
inline constexpr std::string_view kInvalidFactorId = "Invalid factor identifier.";
inline constexpr std::string_view kEnterSixDigitCode =
    "Enter the six-digit code from your authenticator.";

// Codes rather than sentences, for the workspace to map: check_new_token gives
// kReauthenticationRequiredCode for another user or session or a level other than aal2, and
// kPersistencePendingCode means the new session is current but not yet saved.
inline constexpr std::string_view kFactorNotFoundCode = "mfa_factor_not_found";
inline constexpr std::string_view kFreshVerificationRequiredCode =
    "mfa_fresh_verification_required";
inline constexpr std::string_view kReauthenticationRequiredCode = "mfa_reauthentication_required";
inline constexpr std::string_view kPersistencePendingCode = "mfa_persistence_pending";

}  // namespace orvane::account
