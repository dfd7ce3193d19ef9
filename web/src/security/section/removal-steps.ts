// The removal dialog's decisions, without React: its state, the person's steps and the
// service's answers as events, and for each the next state and the requests to send.
import { reasonText } from "../../bridge/reason-text";
import { isSessionError } from "../../messages/session-errors";
import { CONFIRMATION_MISSING, CONFIRMATION_UNAVAILABLE, type Factor } from "../factor-operations";
import type { SecurityStatus } from "../trust-record";
import { factorErrorText } from "../verification-failure";

export const OTHERS_REMAIN = "Authenticator removed. Your other authenticators still verify sensitive actions.";
export const LAST_REMOVED =
  "Authenticator removed. Before the service next asks for a verification code, set up a new authenticator here. If you lost your only authenticator, contact Support for help with your account.";
const VERIFIED = "Verified. You can now remove the authenticator.";
const VERIFICATION_EXPIRED = "Your verification has expired. Verify once more below.";

export interface RemovalFactors {
  verified: Factor[];
  trusted: Factor[];
  untrusted: Factor[];
}

export interface RemovalState {
  /** The authenticator to remove; "" when the one named is not verified. */
  target: string;
  verifyWith: string;
  freshRequired: boolean;
  /** Until when the verification made here allows the removal. */
  allowedUntil: number | null;
  checkText: string;
  error: string;
  working: boolean;
  /** A new code entry for each new verification. */
  round: number;
}

export type RemovalEvent =
  | { event: "target_chosen"; factorId: string }
  | { event: "verify_with_chosen"; factorId: string }
  /** A code accepted, or "Retry the check": the status is read. */
  | { event: "verified" }
  | { event: "status_read"; status: SecurityStatus; now: number }
  | { event: "status_failed"; reason: unknown }
  | { event: "remove_pressed" }
  | { event: "removed"; notice: string; sessionError: unknown }
  | { event: "remove_failed"; reason: unknown };

export type RemovalSend =
  | { request: "read_status" }
  /** The notice is worded from the factors as they were when the removal was asked for. */
  | { request: "remove"; factorId: string; notice: string }
  | { request: "removed"; notice: string }
  | { request: "session_error"; reason: unknown }
  | { request: "refresh" };

export interface RemovalStep {
  state: RemovalState;
  send: RemovalSend[];
}

/** The first trusted authenticator other than the one to remove, else the first trusted one. */
const verifierFor = (trusted: Factor[], removing: string) => (trusted.find((factor) => factor.id !== removing) ?? trusted[0])?.id ?? "";

/**
 * A named authenticator is never swapped for another: when it is not verified, nothing is offered.
 * Without one, an authenticator that does not count for sensitive actions is the one proposed.
 */
export function openRemoval({ verified, trusted, untrusted }: RemovalFactors, named: string | null, freshRequired: boolean): RemovalState {
  const target = named === null ? ((untrusted[0] ?? verified[0])?.id ?? "") : verified.some((factor) => factor.id === named) ? named : "";
  return { target, verifyWith: verifierFor(trusted, target), freshRequired, allowedUntil: null, checkText: "", error: "", working: false, round: 0 };
}

const resetVerification = (state: RemovalState): RemovalState => ({ ...state, allowedUntil: null, checkText: "", round: state.round + 1 });

export function removalNext(state: RemovalState, happened: RemovalEvent, factors: RemovalFactors): RemovalStep {
  const stay = (next: RemovalState, ...send: RemovalSend[]): RemovalStep => ({ state: next, send });
  switch (happened.event) {
    case "target_chosen":
      return stay(resetVerification({ ...state, target: happened.factorId, verifyWith: verifierFor(factors.trusted, happened.factorId) }));
    case "verify_with_chosen":
      return stay({ ...state, verifyWith: happened.factorId });
    case "verified":
      return stay({ ...state, working: true }, { request: "read_status" });
    case "status_read": {
      const { fresh, fresh_until } = happened.status;
      const done = { ...state, working: false };
      if (fresh && fresh_until !== null && fresh_until * 1000 > happened.now) return stay({ ...done, allowedUntil: fresh_until * 1000, checkText: VERIFIED });
      return stay({ ...done, checkText: CONFIRMATION_MISSING });
    }
    case "status_failed":
      if (isSessionError(reasonText(happened.reason))) return stay({ ...state, working: false }, { request: "session_error", reason: happened.reason });
      return stay({ ...state, working: false, checkText: CONFIRMATION_UNAVAILABLE });
    case "remove_pressed": {
      const notice = factors.trusted.some((factor) => factor.id !== state.target) ? OTHERS_REMAIN : LAST_REMOVED;
      return stay({ ...state, working: true, error: "" }, { request: "remove", factorId: state.target, notice });
    }
    case "removed": {
      const send: RemovalSend[] = [{ request: "removed", notice: happened.notice }];
      if (happened.sessionError !== null) send.push({ request: "session_error", reason: happened.sessionError });
      return stay({ ...state, working: false }, ...send);
    }
    case "remove_failed": {
      const text = reasonText(happened.reason);
      const done = { ...state, working: false };
      if (text === "mfa_fresh_required") return stay({ ...resetVerification(done), freshRequired: true, error: VERIFICATION_EXPIRED });
      if (isSessionError(text)) return stay(done, { request: "session_error", reason: happened.reason });
      if (text === "obsolete_request") return stay(done);
      // The removal may have happened all the same: the dialog goes on from the lists as they are now.
      return stay({ ...done, error: factorErrorText(happened.reason) }, { request: "refresh" });
    }
  }
}
