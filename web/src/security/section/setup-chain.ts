// The set-up chain's decisions, without React: an attempt moves begin → enroll → bind → on
// screen; each reply is an event that gives the next attempt and the request to send, and a
// failure gives where the dialog rests and what is cleaned up. The hook runs the requests.
import { reasonText } from "../../bridge/reason-text";
import { isSessionError } from "../../messages/session-errors";
import type { Enrollment } from "../factor-operations";
import type { Authorization } from "../trust-actions";
import type { SetupMode } from "../trust-record";
import { factorErrorText } from "../verification-failure";
import * as texts from "./setup-texts";

export type AddState = "closed" | "name" | "verify" | "ready" | "trust_retry";
export type Phase = "begin" | "enroll" | "bind";

export interface Attempt {
  label: string;
  mode: SetupMode;
  beginId: string;
  phase: Phase;
  authorization?: Authorization;
  enrollment?: Enrollment;
  bindId?: string;
  replayed: boolean;
  /** Its Cancel failed: it may be cancelled already, so it is only cancelled again, never retried. */
  leaving?: true;
}

export interface OnScreen extends Enrollment {
  authorizationId: string;
  mode: SetupMode;
  expiresAt: number;
}

export type ChainRequest =
  | { request: "begin"; requestId: string }
  | { request: "enroll"; label: string }
  | { request: "bind"; requestId: string; authorizationId: string; factorId: string };

export type ChainEvent =
  | { event: "begun"; authorization: Authorization }
  | { event: "enrolled"; enrollment: Enrollment }
  | { event: "bound"; bound: { factor_id: string; expires_at: string } };

export type ChainStep = { attempt: Attempt; send: ChainRequest } | { attempt: Attempt; failure: string } | { onScreen: OnScreen };

const timeOf = (text: string) => Date.parse(text);

/** The attempt a run starts from: the one kept for a retry, else a new one. */
export function startAttempt(kept: Attempt | null, label: string, mode: SetupMode, newId: () => string): Attempt {
  if (kept === null) return { label, mode, beginId: newId(), phase: "begin", replayed: false };
  return kept.phase === "begin" ? { ...kept, replayed: true } : kept;
}

/** An attempt whose enrol reply was lost cannot be retried: the factor may exist already. */
export const retryRefused = (attempt: Attempt) => attempt.phase === "enroll" && !attempt.enrollment;

/** The next request of an attempt; an authorisation of another mode or expired fails it. */
export function nextRequest(attempt: Attempt, now: number, newId: () => string): ChainStep {
  const { authorization, enrollment } = attempt;
  if (!authorization) return { attempt, send: { request: "begin", requestId: attempt.beginId } };
  if (authorization.mode !== attempt.mode) return { attempt, failure: "trust_mode_mismatch" };
  if (timeOf(authorization.expires_at) <= now) return { attempt, failure: "trust_authorization_expired" };
  if (!enrollment) return { attempt: { ...attempt, phase: "enroll" }, send: { request: "enroll", label: attempt.label } };
  const bindId = attempt.bindId ?? newId();
  return {
    attempt: { ...attempt, phase: "bind", bindId },
    send: { request: "bind", requestId: bindId, authorizationId: authorization.authorization_id, factorId: enrollment.factorId },
  };
}

/** A reply: begin and enroll give the next request, bind the enrolment to show. */
export function afterReply(attempt: Attempt, reply: ChainEvent, now: number, newId: () => string): ChainStep {
  if (reply.event === "begun") return nextRequest({ ...attempt, authorization: reply.authorization }, now, newId);
  if (reply.event === "enrolled") return nextRequest({ ...attempt, enrollment: reply.enrollment }, now, newId);
  const { authorization, enrollment } = attempt;
  if (!authorization || !enrollment) return { attempt, failure: "trust_factor_invalid" };
  const { bound } = reply;
  if (timeOf(bound.expires_at) <= now) return { attempt, failure: "trust_authorization_expired" };
  if (bound.factor_id !== enrollment.factorId) return { attempt, failure: "trust_factor_invalid" };
  const expiresAt = Math.min(timeOf(authorization.expires_at), timeOf(bound.expires_at));
  if (expiresAt <= now) return { attempt, failure: "trust_authorization_expired" };
  return { onScreen: { ...enrollment, authorizationId: authorization.authorization_id, mode: attempt.mode, expiresAt } };
}

/** Where the dialog goes after a failure that did not keep the attempt. */
export type ChainOutcome =
  | { state: "closed"; reportError: true }
  | { state: "verify" | "name"; message: string }
  | { state: "trust_retry"; phase: "enroll"; message: string; keepAttempt: true }
  | { state: null; message: string };

export type ChainFailure =
  /** The attempt is kept for a retry with the same request ids; nothing is cancelled. */
  | { state: "trust_retry"; phase: Phase; message: string }
  | {
      /** The authorisation to cancel once, first. */
      cancel: string | null;
      /** Removed after that cancel when the attempt was superseded in the same session. */
      removeAfterCancel: string | null;
      /** Null when the attempt was superseded: nothing more is shown. */
      then: ChainOutcome | null;
    };

export function chainFailure(attempt: Attempt, reason: unknown, superseded: boolean): ChainFailure {
  const failure = reasonText(reason);
  const definitive = texts.DEFINITIVE_CODES.has(failure);
  const ambiguousBegin = attempt.phase === "begin" && !attempt.authorization;
  const ambiguousBind = attempt.phase === "bind" && attempt.authorization !== undefined && attempt.enrollment !== undefined;
  const ambiguous = !definitive && (ambiguousBegin || ambiguousBind);
  if (!superseded && failure !== "obsolete_request") {
    if (ambiguous) return { state: "trust_retry", phase: attempt.phase, message: ambiguousBegin ? texts.BEGIN_AMBIGUOUS : texts.BIND_AMBIGUOUS };
    if (attempt.replayed && texts.BEGIN_REFUSALS.has(failure)) return { state: "trust_retry", phase: "begin", message: factorErrorText(failure) };
  }
  const authorizationId = attempt.authorization?.authorization_id ?? null;
  const cancel = authorizationId !== null && (superseded || (failure !== "obsolete_request" && !ambiguous)) ? authorizationId : null;
  const removeAfterCancel = superseded ? (attempt.enrollment?.factorId ?? null) : null;
  return { cancel, removeAfterCancel, then: superseded ? null : outcome(attempt, reason, failure) };
}

function outcome(attempt: Attempt, reason: unknown, failure: string): ChainOutcome {
  if (isSessionError(failure)) return { state: "closed", reportError: true };
  if (failure === "insufficient_aal") return { state: "verify", message: texts.NEEDS_CURRENT_VERIFICATION };
  if (failure === "mfa_factor_name_conflict") return { state: "name", message: texts.NAME_IN_USE };
  if (failure === "trust_mode_mismatch") return { state: null, message: texts.STATE_CHANGED };
  if (attempt.phase === "enroll" && !attempt.enrollment) return { state: "trust_retry", phase: "enroll", message: texts.ENROLL_UNCONFIRMED, keepAttempt: true };
  return { state: null, message: factorErrorText(reason) };
}
