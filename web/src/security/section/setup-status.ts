// What a trust-status reply says about a set-up whose outcome was not known, without React:
// saved already, still bound and usable, or the words for where it stands.
import type { Factor } from "../factor-operations";
import type { FactorTrust, SecurityStatus, SetupMode } from "../trust-record";
import type { Attempt, OnScreen } from "./setup-chain";
import * as texts from "./setup-texts";

export interface SetupRef {
  authorizationId: string;
  factorId: string;
  mode: SetupMode;
}

export type Reconciled = { saved: true } | { onScreen: OnScreen } | { message: string };

const timeOf = (text: string) => Date.parse(text);
const ended = (trust: FactorTrust) => trust.pending?.state === "expired" || trust.pending?.state === "cancelled";

export function savedAlready(trust: FactorTrust, { authorizationId, factorId, mode }: SetupRef): boolean {
  const pending = trust.pending;
  if (pending?.state === "committed" && pending.authorization_id === authorizationId && pending.factor_id === factorId && pending.mode === mode) return true;
  return trust.trusted_factors.some((factor) => factor.factor_id === factorId && factor.source === mode);
}

/** "Check setup status" of an attempt whose bind was not confirmed. */
export function reconcileAttempt(trust: FactorTrust, attempt: Required<Pick<Attempt, "authorization" | "enrollment" | "mode">>, now: number): Reconciled {
  const { authorization, enrollment, mode } = attempt;
  const ref = { authorizationId: authorization.authorization_id, factorId: enrollment.factorId, mode };
  if (savedAlready(trust, ref)) return { saved: true };
  const pending = trust.pending;
  if (pending?.state === "bound" && pending.authorization_id === ref.authorizationId && pending.factor_id === ref.factorId && pending.mode === mode) {
    const expiresAt = Math.min(timeOf(pending.expires_at), timeOf(authorization.expires_at));
    if (expiresAt > now) return { onScreen: { ...enrollment, ...ref, expiresAt } };
    return { message: texts.SETUP_ENDED };
  }
  return { message: ended(trust) ? texts.SETUP_ENDED : texts.SETUP_UNCONFIRMED };
}

/** A commit's reply counts only for the factor and mode it was sent for. */
export const commitMatches = (commit: SetupRef, reply: { factor_id: string; source: SetupMode }) => reply.factor_id === commit.factorId && reply.source === commit.mode;

/** "Check setup status" of a commit that failed. */
export function reconcileCommit(trust: FactorTrust, commit: SetupRef): Reconciled {
  if (savedAlready(trust, commit)) return { saved: true };
  return { message: ended(trust) ? texts.COMMIT_INACTIVE : texts.COMMIT_UNCONFIRMED };
}

/** "Check setup status" of a set-up whose authorisation expired on screen. */
export function reconcileExpired(trust: FactorTrust, expired: SetupRef): Reconciled {
  if (savedAlready(trust, expired)) return { saved: true };
  return { message: ended(trust) ? texts.EXPIRED_ENDED : texts.EXPIRED_UNUSABLE };
}

/** A set-up whose code was accepted and which a page since left never saved. */
export interface ResumableSetup extends SetupRef {
  name: string;
  expiresAt: number;
}

/**
 * The set-up the status still holds open for a factor already verified and not trusted: only its
 * save is missing, and a new code from that factor lets this session send it.
 */
export function resumableSetup(status: SecurityStatus | null, untrusted: readonly Factor[], now: number): ResumableSetup | null {
  const pending = status?.factor_trust.pending;
  if (pending?.state !== "bound") return null;
  const factor = untrusted.find((candidate) => candidate.id === pending.factor_id);
  const expiresAt = timeOf(pending.expires_at);
  if (factor === undefined || !(expiresAt > now)) return null;
  return { authorizationId: pending.authorization_id, factorId: factor.id, mode: pending.mode, name: factor.friendly_name ?? "Authenticator app", expiresAt };
}
