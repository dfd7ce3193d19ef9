// The authenticator operations over the native factor commands, each guarded by the sign-in
// epoch: a result of an operation whose epoch moved while it ran is "obsolete_request".
import { CommandError, reasonText } from "../bridge/reason-text";
import * as commands from "../client/commands";
import { isRecord } from "../client/records";
import { getSignInEpoch } from "../client/state";
import { errorText } from "../messages/error-text";
import { isSessionError } from "../messages/session-errors";
import { paymentLinks } from "../money/payment-links";
import { cleanName } from "./authenticator-name";
import { checkedQrImage } from "./qr-image";
import { readStatus } from "./trust-actions";
import { isFresh } from "./trust-record";
import { verificationFailure, type VerificationResult } from "./verification-failure";

export interface Factor {
  id: string;
  friendly_name: string | null;
  status: "verified" | "unverified";
}

export interface Enrollment {
  factorId: string;
  qrImage: string;
  secret: string;
}

export interface Challenge {
  id: string;
  expiresAt: number;
}

const UNEXPECTED = "The operation could not be completed.";
export const CONFIRMATION_UNAVAILABLE =
  "Your code was accepted, but the confirmation check is unavailable right now. Retry the check below.";
export const CONFIRMATION_MISSING =
  "Your code was accepted, but the service has not confirmed it for this session yet. Retry the check below.";

async function guarded<T>(run: () => Promise<T>): Promise<T> {
  const epoch = getSignInEpoch();
  try {
    const result = await run();
    if (getSignInEpoch() !== epoch) throw new CommandError("obsolete_request");
    return result;
  } catch (reason) {
    if (getSignInEpoch() !== epoch) throw new CommandError("obsolete_request");
    throw reason;
  }
}

function unexpected(condition: boolean): asserts condition {
  if (!condition) throw new CommandError(UNEXPECTED);
}

export function listFactors(): Promise<Factor[]> {
  return guarded(async () => {
    const reply = await commands.mfaList();
    unexpected(isRecord(reply) && Array.isArray(reply.factors));
    return reply.factors
      .filter((factor): factor is Record<string, unknown> => isRecord(factor) && factor.factor_type === "totp")
      .filter((factor) => factor.status === "verified" || factor.status === "unverified")
      .map((factor) => ({
        id: String(factor.id),
        friendly_name: typeof factor.friendly_name === "string" ? factor.friendly_name : null,
        status: factor.status as Factor["status"],
      }));
  });
}

export function enroll(name: string): Promise<Enrollment> {
  const friendlyName = cleanName(name);
  if (friendlyName === "") return Promise.reject(new CommandError("Enter a name for the authenticator."));
  return guarded(async () => {
    const reply = await commands.mfaEnroll(friendlyName);
    unexpected(isRecord(reply) && typeof reply.id === "string" && isRecord(reply.totp));
    const { qr_code, secret } = reply.totp;
    unexpected(typeof qr_code === "string" && typeof secret === "string");
    return { factorId: reply.id, qrImage: checkedQrImage(qr_code), secret };
  });
}

export function challenge(factorId: string): Promise<Challenge> {
  return guarded(async () => {
    const reply = await commands.mfaChallenge(factorId);
    unexpected(isRecord(reply) && typeof reply.id === "string" && Number.isSafeInteger(reply.expires_at));
    return { id: reply.id, expiresAt: reply.expires_at as number };
  });
}

const signedOut = (): VerificationResult => ({ ok: false, reason: "signed_out", message: errorText("invalid_session") });

/** Whether the service now counts this session as freshly verified. */
export async function confirmationCheck(): Promise<VerificationResult> {
  const epoch = getSignInEpoch();
  try {
    const status = await readStatus();
    if (getSignInEpoch() !== epoch) return signedOut();
    return isFresh(status, Date.now()) ? { ok: true } : { ok: false, reason: "confirmation_pending", message: CONFIRMATION_MISSING };
  } catch (reason) {
    if (getSignInEpoch() !== epoch) return signedOut();
    const text = errorText(reason);
    if (isSessionError(reasonText(reason)) || isSessionError(text)) return { ok: false, reason: "signed_out", message: text };
    return { ok: false, reason: "confirmation_pending", message: CONFIRMATION_UNAVAILABLE };
  }
}

async function verifyCode(factorId: string, challengeId: string, code: string, confirm: boolean): Promise<VerificationResult> {
  const epoch = getSignInEpoch();
  try {
    await commands.mfaVerify(factorId, challengeId, code);
  } catch (reason) {
    return getSignInEpoch() !== epoch ? signedOut() : verificationFailure(reason);
  }
  if (getSignInEpoch() !== epoch) return signedOut();
  // Links prepared before the verification must be prepared again under its new assurance.
  paymentLinks.clear();
  if (!confirm) return { ok: true };
  const result = await confirmationCheck();
  return result.ok && getSignInEpoch() !== epoch ? signedOut() : result;
}

/** Verifies a code for a sensitive action, then checks that the service counts it. */
export const verifySensitive = (factorId: string, challengeId: string, code: string) => verifyCode(factorId, challengeId, code, true);

/** Verifies the code of a new authenticator; its trust is settled by the set-up protocol. */
export const verifyEnrollment = (factorId: string, challengeId: string, code: string) => verifyCode(factorId, challengeId, code, false);

/** A done removal; a browser may have found the session gone while renewing it afterwards. */
export interface RemovedFactor {
  sessionError: CommandError | null;
}

/**
 * Removes a verified authenticator; only a freshly verified session may. `shown` tells whether the
 * asking view is still there: once it has gone, the removal is not sent.
 */
export async function removeVerified(factorId: string, shown: () => boolean = () => true): Promise<RemovedFactor> {
  const epoch = getSignInEpoch();
  const status = await readStatus();
  if (!isFresh(status, Date.now())) throw new CommandError("mfa_fresh_required");
  if (getSignInEpoch() !== epoch || !shown()) throw new CommandError("obsolete_request");
  const reply = await guarded(() => commands.mfaUnenroll(factorId));
  paymentLinks.clear();
  const lost = isRecord(reply) ? reply.session_error : undefined;
  return { sessionError: typeof lost === "string" && isSessionError(lost) ? new CommandError(lost) : null };
}

/** Whether the factor is verified now, whatever an older list said. */
export async function isVerified(factorId: string): Promise<boolean> {
  return (await listFactors()).some((listed) => listed.id === factorId && listed.status === "verified");
}

/** Removes an unfinished set-up; a factor verified meanwhile needs the fresh removal instead. */
export async function removeUnfinished(factorId: string): Promise<void> {
  const factor = (await listFactors()).find((listed) => listed.id === factorId);
  if (factor === undefined) return;
  if (factor.status === "verified") throw new CommandError("mfa_fresh_required");
  await guarded(() => commands.mfaUnenroll(factorId));
}

async function retrySaving(afterSaved: () => Promise<VerificationResult>, enrollment: boolean): Promise<VerificationResult> {
  const epoch = getSignInEpoch();
  let reply: unknown;
  try {
    reply = await commands.mfaRetryPersistence();
  } catch (reason) {
    const message = reasonText(reason);
    if (getSignInEpoch() !== epoch || (enrollment && isSessionError(message))) return signedOut();
    if (message === "mfa_reauthentication_required") {
      return { ok: false, reason: "reauthentication_required", message: errorText("invalid_session") };
    }
    return { ok: false, reason: "retry", message: errorText(message) };
  }
  if (getSignInEpoch() !== epoch) return signedOut();
  if (enrollment && !(isRecord(reply) && reply.persisted === true)) {
    return { ok: false, reason: "retry", message: errorText("Request failed.") };
  }
  if (enrollment) paymentLinks.clear();
  return afterSaved();
}

/** Retries saving the verified session after a sensitive verification, then confirms it. */
export const retrySavingSensitive = () => retrySaving(confirmationCheck, false);

/** Retries saving the verified session after an enrolment. */
export const retrySavingEnrollment = () => retrySaving(async () => ({ ok: true }), true);
