// How an abandoned set-up is cancelled, without React: which authorisations the add dialog's
// Cancel cancels and what it removes, and where a failed cancel leaves the dialog or the
// enrolment on screen.
import { reasonText } from "../../bridge/reason-text";
import { isSessionError } from "../../messages/session-errors";
import type { FactorTrust } from "../trust-record";
import { factorErrorText } from "../verification-failure";
import type { Attempt, Phase } from "./setup-chain";
import * as texts from "./setup-texts";

/** Cancel refusals that say the authorisation has already ended. */
export const ENDED: ReadonlySet<string> = new Set(["trust_authorization_expired", "trust_authorization_cancelled"]);
/** An expired set-up's authorisation may also be forgotten by the service. */
export const ENDED_OR_FORGOTTEN: ReadonlySet<string> = new Set([...ENDED, "trust_authorization_unknown"]);
/** A cancel of a set-up on screen counts as done only when it is answered. */
export const NONE: ReadonlySet<string> = new Set();

export interface CancelPlan {
  /** The begin request to replay first: its lost reply may have granted an authorisation. */
  replayBegin: string | null;
  /** Each cancelled once, in this order, after the replay's authorisation is added. */
  cancel: string[];
  /** The unfinished factor removed once the cancels succeeded (its failure ignored). */
  removeAfter: string | null;
  /** Refusals of the replayed begin that say it granted nothing: it was refused for good. */
  grantedNothing: ReadonlySet<string>;
  /** Refusals of a cancel that count as done: the authorisation had ended already. */
  ended: ReadonlySet<string>;
}

/**
 * Closing the add dialog: what it holds uncancelled (one an earlier attempt left, and the current
 * attempt's). Null when nothing is held, and the dialog closes at once.
 */
export function cancelPlan(attempt: Attempt | null, toCancel: string | null, cancelled: ReadonlySet<string>): CancelPlan | null {
  const cancel = [toCancel, attempt?.authorization?.authorization_id].filter(
    (id, index, all): id is string => typeof id === "string" && !cancelled.has(id) && all.indexOf(id) === index,
  );
  const replayBegin = attempt !== null && attempt.phase === "begin" && !attempt.authorization ? attempt.beginId : null;
  if (cancel.length === 0 && replayBegin === null) return null;
  return { replayBegin, cancel, removeAfter: attempt?.enrollment?.factorId ?? null, grantedNothing: texts.DEFINITIVE_CODES, ended: ENDED };
}

/** Where a failed cancel of the add dialog leaves it; null when the failure is dropped. */
export function cancelFailure(attempt: Attempt | null, reason: unknown): { state: "closed"; reportError: true } | { state: "trust_retry"; phase: Phase; message: string } | null {
  const failure = reasonText(reason);
  if (failure === "obsolete_request") return null;
  if (isSessionError(failure)) return { state: "closed", reportError: true };
  return { state: "trust_retry", phase: attempt?.phase ?? "begin", message: texts.CANCEL_FAILED };
}

/**
 * A failure while the set-up on screen (or its expired remains) is abandoned: a fresh verification
 * demanded for the removal; the cancel done and only the removal failed; a session error (or
 * a stale reply) for the alert line; or a cancel whose outcome is not known.
 */
export function abandonFailure(reason: unknown, cancelled: boolean): "fresh_verification" | "done" | "alert" | "unconfirmed" {
  const failure = reasonText(reason);
  if (failure === "mfa_fresh_required") return "fresh_verification";
  if (failure === "obsolete_request") return "alert";
  if (cancelled) return "done";
  if (isSessionError(failure)) return "alert";
  return "unconfirmed";
}

/** "Remove unfinished setup": the authorisation still bound to that factor is cancelled first. */
export function boundTo(trust: FactorTrust, factorId: string): string | null {
  const pending = trust.pending;
  return pending?.state === "bound" && pending.factor_id === factorId ? pending.authorization_id : null;
}

/** Where a failed "Remove unfinished setup" goes: the removal dialog when it needs a fresh verification. */
export function unfinishedFailure(reason: unknown): { route: "fresh_verification" | "session_error" | "dropped" } | { route: "alert"; text: string } {
  const failure = reasonText(reason);
  if (failure === "mfa_fresh_required") return { route: "fresh_verification" };
  if (isSessionError(failure)) return { route: "session_error" };
  if (failure === "obsolete_request") return { route: "dropped" };
  return { route: "alert", text: factorErrorText(reason) };
}
