// Every code and text the factor commands can answer a verification with, and what the person
// sees. Known codes and texts are matched exactly; only free text falls to the substring rules.
import { describe, expect, it } from "vitest";
import { EXPIRED_TEXT, INVALID_CODE_TEXT, PERSISTENCE_PENDING_TEXT, verificationFailure } from "./verification-failure";

const SIGN_IN_AGAIN = "Your session has expired. Sign in again.";

describe("verification failures", () => {
  it.each<[string, string, string]>([
    ["mfa_verification_failed", "invalid_code", INVALID_CODE_TEXT],
    ["mfa_challenge_expired", "expired", EXPIRED_TEXT],
    ["mfa_persistence_pending", "persistence_pending", PERSISTENCE_PENDING_TEXT],
    ["mfa_reauthentication_required", "reauthentication_required", SIGN_IN_AGAIN],
    ["Sign in to continue.", "signed_out", "Sign in to continue."],
    ["Invalid session.", "signed_out", "Invalid session."],
    ["invalid_session", "signed_out", SIGN_IN_AGAIN],
    ["mfa_factor_not_found", "retry", "This authenticator is no longer on your account. Refresh Security and try again."],
    ["mfa_ip_address_mismatch", "retry", "The code request was started from another network. Start a new code and try again."],
    ["mfa_verification_rejected", "retry", "The service refused this verification for now. Wait a moment and try again."],
    ["too_many_enrolled_mfa_factors", "retry", "This account has the most authenticators allowed. Remove an unused one first."],
    ["insufficient_aal", "retry", "The service needs a current verification first. Enter a code from an authenticator that already works."],
    ["mfa_factor_name_conflict", "retry", "That name is already in use on this account. Choose a different name."],
    ["The sign-in service returned an invalid response. Please retry.", "retry", "The sign-in service returned an invalid response. Please retry."],
    ["Invalid factor identifier.", "retry", "Invalid factor identifier."],
    ["Enter the six-digit code from your authenticator.", "retry", "Enter the six-digit code from your authenticator."],
    ["The operation could not be completed.", "retry", "The operation could not be completed."],
    ["The sign-in service returned an unexpected response.", "retry", "The sign-in service returned an unexpected response."],
    ["The sign-in service returned an unexpectedly large response.", "retry", "The sign-in service returned an unexpectedly large response."],
    ["Sign-in service returned incomplete credentials. Please retry.", "retry", "Sign-in service returned incomplete credentials. Please retry."],
    ["Session changed. Please retry.", "retry", "Session changed. Please retry."],
    ["Sign-in service is temporarily unavailable. Please retry.", "retry", "Sign-in service is temporarily unavailable. Please retry."],
    ["The sign-in service could not complete this request. Please retry.", "retry", "The sign-in service could not complete this request. Please retry."],
    ["Untrusted window.", "retry", "Untrusted window."],
    ["obsolete_request", "retry", "This request no longer applies. Continue with your current sign-in."],
    ["mfa_fresh_required", "retry", "Your verification has expired. Verify once more with your authenticator, then continue."],
    // Free text of the browser's authentication client.
    ["Invalid TOTP code entered", "invalid_code", INVALID_CODE_TEXT],
    ["Wrong code", "invalid_code", INVALID_CODE_TEXT],
    ["MFA challenge has expired, verify against another challenge", "expired", EXPIRED_TEXT],
    ["Failed to fetch", "retry", "Could not reach the service. Check your connection and retry."],
  ])("%j: %s", (text, reason, message) => {
    expect(verificationFailure(text)).toEqual({ ok: false, reason, message });
  });

  it("takes an HTTP 422 refusal for a wrong code", () => {
    expect(verificationFailure("Request failed", 422)).toEqual({ ok: false, reason: "invalid_code", message: INVALID_CODE_TEXT });
  });
});
