// What a failed verification means for the person. Known codes and texts are matched exactly
// first; only an unknown text falls through to the loose substring rules that the browser
// client's free-form messages need, so that a text such as "Invalid factor identifier." is not
// taken for a wrong code.
import { reasonText } from "../bridge/reason-text";
import { ERROR_MAP } from "../messages/error-map";
import { errorText } from "../messages/error-text";
import { isSessionError } from "../messages/session-errors";

export type VerificationReason =
  | "signed_out"
  | "reauthentication_required"
  | "persistence_pending"
  | "confirmation_pending"
  | "expired"
  | "invalid_code"
  | "retry";

export type VerificationResult = { ok: true } | { ok: false; reason: VerificationReason; message: string };

export const PERSISTENCE_PENDING_TEXT = "The service accepted your code, but this device could not save the update yet.";
export const EXPIRED_TEXT = "The code request timed out. Start a new code and try again.";
export const INVALID_CODE_TEXT = "That code is not correct. Enter the current six-digit code and try again.";

// Codes the factor commands answer that the shared error map does not word.
const FACTOR_CODE_TEXTS: Readonly<Record<string, string>> = {
  mfa_factor_not_found: "This authenticator is no longer on your account. Refresh Security and try again.",
  mfa_ip_address_mismatch: "The code request was started from another network. Start a new code and try again.",
  mfa_verification_rejected: "The service refused this verification for now. Wait a moment and try again.",
  too_many_enrolled_mfa_factors: "This account has the most authenticators allowed. Remove an unused one first.",
  insufficient_aal: "The service needs a current verification first. Enter a code from an authenticator that already works.",
  mfa_factor_name_conflict: "That name is already in use on this account. Choose a different name.",
};

// Every other text the factor commands answer word for word (they are shown as they stand).
const FACTOR_COMMAND_TEXTS: ReadonlySet<string> = new Set([
  "The operation could not be completed.",
  "The sign-in service returned an unexpected response.",
  "The sign-in service returned an unexpectedly large response.",
  "The sign-in service returned an invalid response. Please retry.",
  "Sign-in service returned incomplete credentials. Please retry.",
  "Session changed. Please retry.",
  "Sign-in service is temporarily unavailable. Please retry.",
  "The sign-in service could not complete this request. Please retry.",
  "Invalid factor identifier.",
  "Enter the six-digit code from your authenticator.",
  "Enter a name for the authenticator.",
  "The authenticator name is too long.",
  "Service unavailable.",
  "mfa_fresh_verification_required",
]);

/** The sentence for a failure of a factor operation or trust action. */
export function factorErrorText(reason: unknown): string {
  const message = reasonText(reason);
  return Object.hasOwn(FACTOR_CODE_TEXTS, message) ? FACTOR_CODE_TEXTS[message] : errorText(message);
}

function isKnown(message: string): boolean {
  return Object.hasOwn(ERROR_MAP, message) || Object.hasOwn(FACTOR_CODE_TEXTS, message) || FACTOR_COMMAND_TEXTS.has(message);
}

const fail = (reason: VerificationReason, message: string): VerificationResult => ({ ok: false, reason, message });

/** The reason and text of a failed verification; `status` is the HTTP status when one is known. */
export function verificationFailure(failure: unknown, status?: number): VerificationResult {
  const message = reasonText(failure);
  if (message === "mfa_persistence_pending") return fail("persistence_pending", PERSISTENCE_PENDING_TEXT);
  if (message === "mfa_reauthentication_required") return fail("reauthentication_required", errorText("invalid_session"));
  if (isSessionError(message)) return fail("signed_out", errorText(message));
  if (message === "mfa_challenge_expired") return fail("expired", EXPIRED_TEXT);
  if (message === "mfa_verification_failed" || status === 422) return fail("invalid_code", INVALID_CODE_TEXT);
  if (!isKnown(message)) {
    const lower = message.toLowerCase();
    if (lower.includes("mfa_challenge_expired") || lower.includes("expired")) return fail("expired", EXPIRED_TEXT);
    if (lower.includes("mfa_verification_failed") || lower.includes("invalid") || lower.includes("wrong")) {
      return fail("invalid_code", INVALID_CODE_TEXT);
    }
  }
  return fail("retry", factorErrorText(message));
}
