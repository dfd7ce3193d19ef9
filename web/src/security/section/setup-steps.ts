// The set-up's decisions after its dialog, without React: the enrolment on screen, its commit
// and its expired remains as one state; the person's steps and the service's answers as events;
// for each the next state and the requests to send. The hook runs the requests.
import { CommandError, reasonText } from "../../bridge/reason-text";
import { isSessionError } from "../../messages/session-errors";
import type { FactorTrust, SetupMode } from "../trust-record";
import { factorErrorText, PERSISTENCE_PENDING_TEXT } from "../verification-failure";
import { afterReply, chainFailure, nextRequest, retryRefused, startAttempt, type AddState, type Attempt, type ChainEvent, type ChainRequest, type ChainStep, type OnScreen, type Phase } from "./setup-chain";
import { abandonFailure, cancelFailure, cancelPlan, ENDED_OR_FORGOTTEN, NONE, type CancelPlan } from "./setup-cancel";
import { commitMatches, reconcileAttempt, reconcileCommit, reconcileExpired, type SetupRef } from "./setup-status";
import * as texts from "./setup-texts";

export interface PendingCommit {
  authorizationId: string;
  factorId: string;
  mode: SetupMode;
  requestId: string;
  phase: "pending" | "failed";
  error: string;
}

export interface ExpiredSetup {
  authorizationId: string;
  factorId: string;
  mode: SetupMode;
  message: string;
}

/** A cancel of the set-up on screen whose outcome is not known: its details are off the screen. */
export interface UnconfirmedCancel {
  authorizationId: string;
  factorId: string;
  message: string;
}

/** A set-up being cancelled from the screen: the one on screen, its expired remains, or an unconfirmed cancel. */
export interface Abandoning {
  setup: { authorizationId: string; factorId: string };
  /** The notice once it is gone. */
  done: string;
  /** Refusals of its cancel that count as done. */
  settled: ReadonlySet<string>;
}

/**
 * What the blocks after the dialog are to show when a cancel from the screen ends: a field left
 * out stays as shown, since the enrolment may have expired meanwhile.
 */
export interface ScreenChange {
  onScreen?: null;
  expired?: null;
  unconfirmedCancel?: UnconfirmedCancel | null;
}

export interface SetupState {
  /** The add dialog's attempt as the run that sends its requests holds it. */
  attempt: Attempt | null;
  /** The authorisation the add dialog's Cancel still has to cancel. */
  toCancel: string | null;
  onScreen: OnScreen | null;
  commit: PendingCommit | null;
  expired: ExpiredSetup | null;
}

/** The time and a fresh request id (used only where the attempt holds none) come with each event of the chain. */
interface Moment {
  now: number;
  requestId: string;
}

export type SetupEvent =
  /** "Continue", or a retry of the attempt held: the same request ids are replayed. */
  | ({ event: "set_up"; label: string; mode: SetupMode; beginId: string } & Moment)
  | (ChainEvent & Moment)
  /** A run of the chain failed; superseded when another run or sign-in replaced it. */
  | { event: "chain_failed"; reason: unknown; superseded: boolean }
  /** The failed attempt's clean-up ended; `uncancelled` when its cancel failed. */
  | { event: "cleaned_up"; reason: unknown; superseded: boolean; uncancelled: string | null; cancelled: ReadonlySet<string> }
  /** The cancel of a set-up abandoned from the screen succeeded, then its factor's removal. */
  | ({ event: "setup_cancelled" } & Abandoning)
  | ({ event: "setup_removed" } & Abandoning)
  | ({ event: "abandon_failed"; reason: unknown; cancelled: boolean } & Abandoning)
  /** "Retry" in "trust_retry": the attempt held is replayed with its request ids. */
  | { event: "retry_pressed" }
  /** "Check setup status" in "trust_retry": an ambiguous bind is reconciled instead of repeated. */
  | { event: "check_setup_status" }
  | { event: "trust_status_read"; trust: FactorTrust; now: number }
  | { event: "trust_status_failed"; reason: unknown }
  /** The add dialog's Cancel: what it holds is cancelled once before it closes. */
  | { event: "cancel_pressed"; cancelled: ReadonlySet<string> }
  | { event: "attempt_cancelled" }
  | { event: "attempt_cancel_failed"; reason: unknown }
  /** The code entered on screen was accepted. */
  | { event: "onVerified"; requestId: string }
  /** "Not now" after a code accepted but not saved. */
  | { event: "not_now"; requestId: string }
  /** A set-up a page since left never saved: a new code from its factor was accepted, or "Not now" after it. */
  | { event: "resumed_verified"; setup: SetupRef; requestId: string }
  | { event: "resumed_not_now"; setup: SetupRef; requestId: string }
  | { event: "onAuthorizationExpired" }
  /** Cancel on the enrolment shown: whether its factor is verified is read first. */
  | { event: "onCancel" }
  | { event: "factors_listed"; factorVerified: boolean; requestId: string }
  | { event: "factors_unlisted"; reason: unknown }
  /** "Cancel setup" after a cancel not confirmed; "Remove expired setup". */
  | { event: "cancel_again_pressed"; unconfirmed: UnconfirmedCancel }
  | { event: "remove_expired_pressed" }
  | { event: "retry_saving" }
  | { event: "committed"; reply: { factor_id: string; source: SetupMode } }
  | { event: "commit_failed"; reason: unknown }
  /** "Check setup status" of the failed commit, or of the expired set-up. */
  | { event: "commit_status_read"; trust: FactorTrust }
  | { event: "commit_status_failed"; reason: unknown }
  | { event: "expired_status_read"; trust: FactorTrust }
  | { event: "expired_status_failed"; reason: unknown };

export type SetupSend =
  | ChainRequest
  /** The attempt's authorisation no longer fits it: the run fails with this code. */
  | { request: "stop"; failure: string }
  /** Replay a begin whose reply was lost, cancel each authorisation held, remove the unfinished factor. */
  | { request: "cancel_attempt"; plan: CancelPlan }
  | { request: "refresh" }
  | { request: "replay"; attempt: Attempt }
  | { request: "remove_unfinished"; factorId: string }
  | { request: "remove_with_fresh_verification"; factorId: string }
  | { request: "trust_status"; authorizationId: string }
  /** Cancel a failed attempt's authorisation once, then remove its factor when one is named. */
  | { request: "clean_up"; cancel: string | null; removeAfterCancel: string | null }
  | { request: "commit"; commit: PendingCommit }
  | { request: "list_factors" }
  /** Cancel a set-up abandoned from the screen and remove its unfinished factor. */
  | { request: "cancel"; abandoning: Abandoning }
  | { request: "session_error"; reason: unknown }
  | { request: "alert"; text: string }
  /** A notice, and the section read again. */
  | { request: "notice"; text: string };

/** What the add dialog is to show; a field left out stays as shown. */
export interface DialogChange {
  addState?: AddState;
  phase?: Phase;
  message?: string;
}

export interface SetupStep {
  state: SetupState;
  send: SetupSend[];
  dialog?: DialogChange;
  screen?: ScreenChange;
}

/** Where a failure goes: dropped when stale, to the sign-in prompt when the session ended, else shown. */
export type FailureRoute = { route: "dropped" } | { route: "session_error" } | { route: "shown"; text: string };

export function routeFailure(reason: unknown): FailureRoute {
  const failure = reasonText(reason);
  if (failure === "obsolete_request") return { route: "dropped" };
  if (isSessionError(failure)) return { route: "session_error" };
  return { route: "shown", text: factorErrorText(reason) };
}

/**
 * The authorisation the add dialog keeps for its Cancel after a failed run: the one this run
 * could not cancel, else one an earlier attempt of the dialog left uncancelled.
 */
function keptForCancel(uncancelled: string | null, earlier: string | null, cancelled: ReadonlySet<string>): string | null {
  return uncancelled ?? (earlier !== null && !cancelled.has(earlier) ? earlier : null);
}

const commitOf = (shown: SetupRef, requestId: string, phase: PendingCommit["phase"], error: string): PendingCommit => ({
  authorizationId: shown.authorizationId,
  factorId: shown.factorId,
  mode: shown.mode,
  requestId,
  phase,
  error,
});

/** A step of the chain; the enrolment to show ends the attempt and sends nothing. */
function chainStep(state: SetupState, step: ChainStep): SetupStep {
  if ("onScreen" in step) return { state: { ...state, attempt: null, onScreen: step.onScreen }, send: [] };
  if ("failure" in step) return { state: { ...state, attempt: step.attempt }, send: [{ request: "stop", failure: step.failure }] };
  return { state: { ...state, attempt: step.attempt }, send: [step.send] };
}

export function setupNext(state: SetupState, happened: SetupEvent): SetupStep {
  const stay = (next: SetupState, ...send: SetupSend[]): SetupStep => ({ state: next, send });
  const { onScreen, commit } = state;
  switch (happened.event) {
    case "set_up": {
      const started = startAttempt(state.attempt, happened.label, happened.mode, () => happened.beginId);
      return chainStep(state, nextRequest(started, happened.now, () => happened.requestId));
    }
    case "chain_failed":
    case "cleaned_up": {
      if (state.attempt === null) return stay(state);
      const decided = chainFailure(state.attempt, happened.reason, happened.superseded);
      if ("state" in decided) {
        if (happened.event === "cleaned_up") return stay(state);
        return { state, send: [], dialog: { addState: "trust_retry", phase: decided.phase, message: decided.message } };
      }
      if (happened.event === "chain_failed") return stay(state, { request: "clean_up", cancel: decided.cancel, removeAfterCancel: decided.removeAfterCancel });
      const then = decided.then;
      if (then === null) return stay(state);
      if (then.state === "trust_retry") return { state, send: [], dialog: { addState: "trust_retry", phase: then.phase, message: then.message } };
      // What could not be cancelled stays for the dialog's Cancel, beside one an earlier attempt left.
      const next = { ...state, attempt: null, toCancel: keptForCancel(happened.uncancelled, state.toCancel, happened.cancelled) };
      if (then.state === "closed") return { state: next, send: [{ request: "session_error", reason: happened.reason }], dialog: { addState: "closed" } };
      return { state: next, send: [], dialog: then.state === null ? { message: then.message } : { addState: then.state, message: then.message } };
    }
    case "setup_cancelled":
      // Once cancelled, its enrolment can never be finished: it leaves the screen whatever the removal gives.
      return { state, send: [{ request: "remove_unfinished", factorId: happened.setup.factorId }], screen: { onScreen: null, expired: null, unconfirmedCancel: null } };
    case "setup_removed":
      return stay(state, { request: "notice", text: happened.done });
    case "abandon_failed": {
      const failed = abandonFailure(happened.reason, happened.cancelled);
      if (failed === "fresh_verification") {
        return { state, send: [{ request: "remove_with_fresh_verification", factorId: happened.setup.factorId }], screen: { onScreen: null, expired: null } };
      }
      if (failed === "done") return stay(state, { request: "notice", text: happened.done });
      if (failed === "alert") return setupNext(state, { event: "factors_unlisted", reason: happened.reason });
      // The authorisation may be cancelled already: no code is taken for it until a cancel is confirmed.
      const { authorizationId, factorId } = happened.setup;
      return { state, send: [], screen: { onScreen: null, unconfirmedCancel: { authorizationId, factorId, message: factorErrorText(happened.reason) } } };
    }
    case "retry_pressed":
      if (state.attempt === null || state.attempt.leaving) return stay(state);
      if (retryRefused(state.attempt)) return { state, send: [{ request: "refresh" }], dialog: { message: texts.RETRY_REFUSED } };
      return stay(state, { request: "replay", attempt: state.attempt });
    case "check_setup_status": {
      const authorization = state.attempt?.authorization;
      if (state.attempt?.leaving) return stay(state);
      if (!authorization || !state.attempt?.enrollment) return { state, send: [], dialog: { message: texts.NOTHING_TO_RECONCILE } };
      return stay(state, { request: "trust_status", authorizationId: authorization.authorization_id });
    }
    case "trust_status_read": {
      const { attempt } = state;
      if (!attempt?.authorization || !attempt.enrollment) return stay(state);
      const { authorization, enrollment, mode } = attempt;
      const found = reconcileAttempt(happened.trust, { authorization, enrollment, mode }, happened.now);
      if ("message" in found) return { state, send: [], dialog: { message: found.message } };
      const ended = { ...state, attempt: null, toCancel: null };
      if ("onScreen" in found) return { state: { ...ended, onScreen: found.onScreen }, send: [], dialog: { addState: "closed" } };
      return { state: ended, send: [{ request: "notice", text: texts.ALREADY_SAVED }], dialog: { addState: "closed" } };
    }
    case "trust_status_failed": {
      const route = routeFailure(happened.reason);
      if (route.route === "session_error") return stay(state, { request: "session_error", reason: happened.reason });
      if (route.route === "dropped") return stay(state);
      return { state, send: [], dialog: { message: texts.STATUS_CHECK_UNAVAILABLE } };
    }
    case "cancel_pressed": {
      const plan = cancelPlan(state.attempt, state.toCancel, happened.cancelled);
      if (plan === null) return { state: { ...state, attempt: null, toCancel: null }, send: [], dialog: { addState: "closed", message: "" } };
      return { state, send: [{ request: "cancel_attempt", plan }], dialog: { message: "" } };
    }
    case "attempt_cancelled":
      return { state: { ...state, attempt: null, toCancel: null }, send: [{ request: "refresh" }], dialog: { addState: "closed" } };
    case "attempt_cancel_failed": {
      const failed = cancelFailure(state.attempt, happened.reason);
      if (failed === null) return stay(state);
      if (failed.state === "closed") {
        return { state: { ...state, attempt: null, toCancel: null }, send: [{ request: "session_error", reason: happened.reason }], dialog: { addState: "closed" } };
      }
      // The attempt stays, so that Cancel cancels it again.
      const leaving = state.attempt === null ? null : { ...state.attempt, leaving: true as const };
      return { state: { ...state, attempt: leaving }, send: [], dialog: { addState: "trust_retry", phase: failed.phase, message: failed.message } };
    }
    case "begun":
    case "enrolled":
    case "bound": {
      if (state.attempt === null) return stay(state);
      // The first authorisation granted is the one the dialog's Cancel cancels, whatever follows.
      const held = happened.event === "begun" ? { ...state, toCancel: state.toCancel ?? happened.authorization.authorization_id } : state;
      return chainStep(held, afterReply(state.attempt, happened, happened.now, () => happened.requestId));
    }
    case "onVerified":
    case "factors_listed": {
      if (onScreen === null) return stay(state);
      // A factor verified for this set-up is finished, never cancelled: cancelling would leave it
      // verified and never trusted.
      if (happened.event === "factors_listed" && !happened.factorVerified) return stay(state, { request: "cancel", abandoning: { setup: onScreen, done: texts.SETUP_CANCELLED, settled: NONE } });
      const pending = commitOf(onScreen, happened.requestId, "pending", "");
      return stay({ ...state, onScreen: null, commit: pending }, { request: "commit", commit: pending });
    }
    case "not_now":
      // The factor is verified and only its commit can make it count: the authorisation is kept
      // and the save waits for the person.
      if (onScreen === null) return stay(state);
      return stay({ ...state, onScreen: null, commit: commitOf(onScreen, happened.requestId, "failed", PERSISTENCE_PENDING_TEXT) });
    case "resumed_verified":
    case "resumed_not_now": {
      // Only one set-up at a time is on screen; one held by this page comes first.
      if (onScreen !== null || commit !== null || state.expired !== null) return stay(state);
      if (happened.event === "resumed_not_now") return stay({ ...state, commit: commitOf(happened.setup, happened.requestId, "failed", PERSISTENCE_PENDING_TEXT) });
      const pending = commitOf(happened.setup, happened.requestId, "pending", "");
      return stay({ ...state, commit: pending }, { request: "commit", commit: pending });
    }
    case "onAuthorizationExpired":
      if (onScreen === null) return stay(state);
      return stay({
        ...state,
        onScreen: null,
        expired: { authorizationId: onScreen.authorizationId, factorId: onScreen.factorId, mode: onScreen.mode, message: texts.EXPIRED_ON_SCREEN },
      });
    case "onCancel":
      if (onScreen === null) return stay(state);
      return stay(state, { request: "list_factors" });
    case "factors_unlisted": {
      const route = routeFailure(happened.reason);
      if (route.route === "session_error") return stay(state, { request: "session_error", reason: happened.reason });
      if (route.route === "shown") return stay(state, { request: "alert", text: route.text });
      return stay(state);
    }
    case "cancel_again_pressed":
      return stay(state, { request: "cancel", abandoning: { setup: happened.unconfirmed, done: texts.SETUP_CANCELLED, settled: NONE } });
    case "remove_expired_pressed":
      if (state.expired === null) return stay(state);
      return stay(state, { request: "cancel", abandoning: { setup: state.expired, done: texts.EXPIRED_REMOVED, settled: ENDED_OR_FORGOTTEN } });
    case "retry_saving": {
      if (commit === null) return stay(state);
      const pending: PendingCommit = { ...commit, phase: "pending", error: "" };
      return stay({ ...state, commit: pending }, { request: "commit", commit: pending });
    }
    case "committed":
      if (commit === null) return stay(state);
      if (!commitMatches(commit, happened.reply)) return setupNext(state, { event: "commit_failed", reason: new CommandError("trust_factor_invalid") });
      return stay({ ...state, commit: null }, { request: "notice", text: texts.SAVED });
    case "commit_status_read": {
      if (commit === null) return stay(state);
      const found = reconcileCommit(happened.trust, commit);
      if ("message" in found) return stay({ ...state, commit: { ...commit, phase: "failed", error: found.message } });
      return stay({ ...state, commit: null }, { request: "notice", text: texts.SAVED });
    }
    case "expired_status_read": {
      const { expired } = state;
      if (expired === null) return stay(state);
      const found = reconcileExpired(happened.trust, expired);
      if ("message" in found) return stay({ ...state, expired: { ...expired, message: found.message } });
      return stay({ ...state, expired: null }, { request: "notice", text: texts.EXPIRED_ALREADY_SAVED });
    }
    case "commit_status_failed":
    case "expired_status_failed": {
      const route = routeFailure(happened.reason);
      if (route.route === "session_error") return stay(state, { request: "session_error", reason: happened.reason });
      if (route.route === "dropped") return stay(state);
      if (happened.event === "commit_status_failed") return stay(commit === null ? state : { ...state, commit: { ...commit, phase: "failed", error: texts.STATUS_CHECK_RETRY } });
      return stay(state.expired === null ? state : { ...state, expired: { ...state.expired, message: texts.STATUS_CHECK_RETRY } });
    }
    case "commit_failed": {
      if (commit === null) return stay(state);
      const failed: PendingCommit = { ...commit, phase: "failed", error: factorErrorText(happened.reason) };
      const send: SetupSend[] = routeFailure(happened.reason).route === "session_error" ? [{ request: "session_error", reason: happened.reason }] : [];
      return stay({ ...state, commit: failed }, ...send);
    }
  }
}
