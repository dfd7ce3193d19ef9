// The factor commands of browser mode: the authentication client's own factor calls, answered in the
// shapes and failure texts the application's native factor commands give, so that the security views
// and their rules work unchanged on either side.
//
// The caller passes a function that returns the page's current backend client (null without one);
// it is asked on every call, since a sign-out replaces the client.
import { isAuthSessionMissingError, type SupabaseClient } from "@supabase/supabase-js";
import { CommandError } from "../bridge/reason-text";
import type { Operations } from "../client/operation-table";
import { isSessionError } from "../messages/session-errors";

export const NO_CLIENT_FOR_SECURITY = "Connect a Supabase project to manage security.";
export const UNEXPECTED_FACTORS = "Unexpected factor response.";
export const UNEXPECTED_ENROLLMENT = "Unexpected enrollment response.";
export const UNEXPECTED_CHALLENGE = "Unexpected challenge response.";

const SIGN_IN_REQUIRED = "Sign in to continue.";
const SESSION_CHANGED = "Session changed. Please retry.";
const SERVICE_UNAVAILABLE = "Sign-in service is temporarily unavailable. Please retry.";
const NOT_COMPLETED = "The sign-in service could not complete this request. Please retry.";
const REQUEST_FAILED = "Request failed.";

// Codes that mean the same whatever the status, then codes that count only after the status rules.
const STATUS_INDEPENDENT_CODES = new Set(["mfa_factor_name_conflict", "insufficient_aal"]);
const FACTOR_CODES = new Set([
  "mfa_factor_not_found", "mfa_challenge_expired", "mfa_verification_failed", "mfa_ip_address_mismatch",
  "mfa_verification_rejected", "too_many_enrolled_mfa_factors",
]);

type BackendClient = Pick<SupabaseClient, "auth">;
type AuthFailure = { message: string; code?: string; status?: number };

/** The native command's failure text for an error of the authentication client. */
function factorFailure(error: AuthFailure): CommandError {
  if (isAuthSessionMissingError(error)) return new CommandError(SIGN_IN_REQUIRED);
  const { code, status } = error;
  if (code !== undefined && STATUS_INDEPENDENT_CODES.has(code)) return new CommandError(code);
  // Without an HTTP status the request never got an answer; its own text says why (a lost connection).
  if (typeof status !== "number" || status < 400) return new CommandError(error.message);
  if (status === 401 || status === 403) return new CommandError(SESSION_CHANGED);
  if (status === 408 || status === 429 || status >= 500) return new CommandError(SERVICE_UNAVAILABLE);
  if (code !== undefined && FACTOR_CODES.has(code)) return new CommandError(code);
  return new CommandError(NOT_COMPLETED);
}

function unexpected(condition: boolean, text: string): asserts condition {
  if (!condition) throw new CommandError(text);
}

export type FactorCommands = Pick<
  Operations,
  "mfaList" | "mfaEnroll" | "mfaChallenge" | "mfaVerify" | "mfaUnenroll" | "mfaRetryPersistence"
>;

export function browserFactorCommands(currentClient: () => BackendClient | null): FactorCommands {
  const clientAuth = () => {
    const client = currentClient();
    if (client === null) throw new CommandError(NO_CLIENT_FOR_SECURITY);
    return client.auth;
  };
  // As the native commands do, nothing is sent without a session: the person is asked to sign in.
  const signedInAuth = async () => {
    const auth = clientAuth();
    const { data, error } = await auth.getSession();
    if (error) throw factorFailure(error);
    if (!data.session) throw new CommandError(SIGN_IN_REQUIRED);
    return auth;
  };

  return {
    mfaList: async () => {
      const { data, error } = await (await signedInAuth()).mfa.listFactors();
      if (error) throw factorFailure(error);
      unexpected(Array.isArray(data?.all), UNEXPECTED_FACTORS);
      const factors = data.all
        .filter((factor) => factor.factor_type === "totp")
        .map((factor) => ({
          id: factor.id,
          friendly_name: factor.friendly_name ?? null,
          factor_type: "totp",
          status: factor.status === "verified" ? "verified" : "unverified",
        }));
      return { factors };
    },

    mfaEnroll: async (friendlyName) => {
      const { data, error } = await (await signedInAuth()).mfa.enroll({ factorType: "totp", friendlyName });
      if (error) throw factorFailure(error);
      const totp = data && "totp" in data ? data.totp : undefined;
      unexpected(typeof data?.id === "string" && typeof totp?.qr_code === "string" && typeof totp.secret === "string", UNEXPECTED_ENROLLMENT);
      return { id: data.id, totp: { qr_code: totp.qr_code, secret: totp.secret } };
    },

    mfaChallenge: async (factorId) => {
      const { data, error } = await (await signedInAuth()).mfa.challenge({ factorId });
      if (error) throw factorFailure(error);
      unexpected(typeof data?.id === "string" && Number.isSafeInteger(data.expires_at), UNEXPECTED_CHALLENGE);
      return { expires_at: data.expires_at, id: data.id };
    },

    mfaVerify: async (factorId, challengeId, code) => {
      const { error } = await (await signedInAuth()).mfa.verify({ factorId, challengeId, code });
      if (error) {
        // A refused code may come without a code name the pages know; the status alone says the code was wrong.
        const failure = factorFailure(error);
        throw error.status === 422 && failure.message === NOT_COMPLETED ? new CommandError("mfa_verification_failed") : failure;
      }
      return null;
    },

    mfaUnenroll: async (factorId) => {
      const auth = await signedInAuth();
      const { error } = await auth.mfa.unenroll({ factorId });
      if (error) throw factorFailure(error);
      // New tokens, so the session no longer carries the removed factor's assurance. The factor is
      // removed whatever the refresh gives; only a session it found gone is passed on.
      const refreshed = await auth.refreshSession();
      const failure = refreshed.error ? factorFailure(refreshed.error).message : "";
      return isSessionError(failure) ? { removed: true, session_error: failure } : { removed: true };
    },

    // Saving a verification on the device happens only in the application; a browser has nothing to retry.
    mfaRetryPersistence: async () => {
      clientAuth();
      throw new CommandError(REQUEST_FAILED);
    },
  };
}
