// The set-up protocol of a new authenticator: begin an authorisation, enrol, bind, verify a
// code, commit. Every step keeps its request id so that a retry replays it; an ambiguous
// outcome rests in "trust_retry" until it is retried or reconciled; an abandoned authorisation
// is cancelled once.
import { useCallback, useRef, useState } from "react";
import { useShown } from "../../hooks/useShown";
import { CommandError, reasonText } from "../../bridge/reason-text";
import { getSignInEpoch } from "../../client/state";
import { enroll, isVerified, removeUnfinished } from "../factor-operations";
import { beginTrust, bindTrust, cancelTrust, commitTrust, newRequestId, trustStatus } from "../trust-actions";
import type { SetupMode } from "../trust-record";
import { type AddState, type Attempt, type ChainEvent, type OnScreen, type Phase } from "./setup-chain";
import { NONE } from "./setup-cancel";
import { setupNext, type ExpiredSetup, type PendingCommit, type Abandoning, type DialogChange, type ScreenChange, type UnconfirmedCancel, type SetupEvent, type SetupStep, type SetupSend, type SetupState } from "./setup-steps";
import type { SetupRef } from "./setup-status";

export interface SetupContext {
  reportError(failure: unknown): void;
  setNotice(text: string): void;
  refresh(): Promise<void>;
  /** Opens the removal dialog for a factor that was verified meanwhile. */
  removeWithFreshVerification(factorId: string): Promise<void>;
}

const code = (reason: unknown) => reasonText(reason);

export function useSetup(context: SetupContext) {
  const latest = useRef(context);
  latest.current = context;
  const [addState, setAddState] = useState<AddState>("closed");
  const [phaseShown, setPhaseShown] = useState<Phase>("begin");
  const [message, setMessage] = useState("");
  const [working, setWorking] = useState(false);
  const [onScreen, setOnScreen] = useState<OnScreen | null>(null);
  const [commit, setCommit] = useState<PendingCommit | null>(null);
  const [expired, setExpired] = useState<ExpiredSetup | null>(null);
  const [alert, setAlert] = useState("");
  const [unconfirmedCancel, setUnconfirmedCancel] = useState<UnconfirmedCancel | null>(null);
  const attempt = useRef<Attempt | null>(null);
  const toCancel = useRef<string | null>(null);
  const cancelIds = useRef(new Map<string, string>());
  const cancelled = useRef(new Set<string>());
  const cancelsOut = useRef(new Map<string, Promise<unknown>>());
  const dialogGeneration = useRef(0);
  const workGeneration = useRef(0);

  /** Applies what a step changed (values not changed are left, so a stale copy never overwrites) and sends what needs no other work. */
  const applied = useCallback((before: SetupState, step: { state: SetupState; send: SetupSend[] }) => {
    if (step.state.onScreen !== before.onScreen) setOnScreen(step.state.onScreen);
    if (step.state.commit !== before.commit) setCommit(step.state.commit);
    if (step.state.expired !== before.expired) setExpired(step.state.expired);
    const rest: SetupSend[] = [];
    for (const send of step.send) {
      if (send.request === "session_error") latest.current.reportError(send.reason);
      else if (send.request === "alert") setAlert(send.text);
      else if (send.request === "notice") {
        latest.current.setNotice(send.text);
        void latest.current.refresh();
      } else rest.push(send);
    }
    return rest;
  }, []);

  // A reply that lands after the section went (a reload, another tab of the workspace) counts for nothing.
  const shown = useShown();
  const whileShown = useCallback(async <T,>(request: Promise<T>): Promise<T> => {
    let reply: T;
    try {
      reply = await request;
    } catch (reason) {
      throw shown() ? reason : new CommandError("obsolete_request");
    }
    if (!shown()) throw new CommandError("obsolete_request");
    return reply;
  }, []);

  /**
   * Cancels an authorisation once; later calls replay the same request, and a call while it is
   * out waits for its answer rather than sending it a second time.
   */
  const cancelOnce = useCallback(async (authorizationId: string, settled: ReadonlySet<string> = NONE) => {
    if (cancelled.current.has(authorizationId)) return true;
    let requestId = cancelIds.current.get(authorizationId);
    if (requestId === undefined) {
      requestId = newRequestId();
      cancelIds.current.set(authorizationId, requestId);
    }
    let out = cancelsOut.current.get(authorizationId);
    if (out === undefined) {
      out = cancelTrust(requestId, authorizationId).finally(() => cancelsOut.current.delete(authorizationId));
      cancelsOut.current.set(authorizationId, out);
    }
    try {
      await whileShown(out);
    } catch (reason) {
      if (!settled.has(code(reason))) throw reason;
    }
    cancelled.current.add(authorizationId);
    return true;
  }, []);

  const clearAttempt = () => {
    attempt.current = null;
    toCancel.current = null;
  };

  const openAdd = useCallback(() => {
    dialogGeneration.current += 1;
    clearAttempt();
    setMessage("");
    setAddState("name");
  }, []);

  const showScreen = (change: ScreenChange | undefined) => {
    if (change?.onScreen !== undefined) setOnScreen(change.onScreen);
    if (change?.expired !== undefined) setExpired(change.expired);
    if (change?.unconfirmedCancel !== undefined) setUnconfirmedCancel(change.unconfirmedCancel);
  };
  const showDialog = (change: DialogChange | undefined) => {
    if (change?.phase !== undefined) setPhaseShown(change.phase);
    if (change?.addState !== undefined) setAddState(change.addState);
    if (change?.message !== undefined) setMessage(change.message);
  };
  /** The chain's part of the state, as the run holding `held` sees it. */
  const stateOf = (held: Attempt | null): SetupState => ({ attempt: held, toCancel: toCancel.current, onScreen: null, commit: null, expired: null });

  /** Takes a step of the add dialog: its attempt cleared when the step ends it, what it shows, what it reports. */
  const settled = (step: SetupStep) => {
    if (step.state.attempt === null) {
      clearAttempt();
      toCancel.current = step.state.toCancel;
    }
    showDialog(step.dialog);
    for (const send of step.send) {
      if (send.request === "session_error") latest.current.reportError(send.reason);
      else if (send.request === "refresh") void latest.current.refresh();
      else if (send.request === "notice") {
        latest.current.setNotice(send.text);
        void latest.current.refresh();
      }
    }
  };

  const runChain = useCallback(
    async (label: string, mode: SetupMode, replay?: Attempt) => {
      dialogGeneration.current += 1;
      const mine = dialogGeneration.current;
      const epoch = getSignInEpoch();
      const superseded = () => mine !== dialogGeneration.current || epoch !== getSignInEpoch();
      const setUp: SetupEvent = { event: "set_up", label, mode, beginId: newRequestId(), now: Date.now(), requestId: newRequestId() };
      let step = setupNext(stateOf(replay ?? attempt.current), setUp);
      // A set-up always holds an attempt.
      let chosen = step.state.attempt as Attempt;
      attempt.current = chosen;
      // The attempt kept for a retry follows this run until another replaces it.
      const track = (next: Attempt | null) => {
        if (next === null) return;
        if (attempt.current === chosen) attempt.current = next;
        chosen = next;
      };
      const answered = (reply: ChainEvent) => setupNext(stateOf(chosen), { ...reply, now: Date.now(), requestId: newRequestId() });
      setWorking(true);
      setMessage("");
      try {
        for (;;) {
          const [send] = step.send;
          if (send === undefined) {
            if (superseded()) throw new CommandError("obsolete_request");
            clearAttempt();
            setAddState("closed");
            setOnScreen(step.state.onScreen);
            return;
          }
          track(step.state.attempt);
          if (send.request === "stop") throw new CommandError(send.failure);
          if (send.request === "begin") {
            const next = answered({ event: "begun", authorization: await whileShown(beginTrust(send.requestId)) });
            toCancel.current = next.state.toCancel;
            track(next.state.attempt);
            if (superseded()) throw new CommandError("obsolete_request");
            step = next;
          } else if (send.request === "enroll") {
            step = answered({ event: "enrolled", enrollment: await whileShown(enroll(send.label)) });
          } else if (send.request === "bind") {
            const bound = await whileShown(bindTrust(send.requestId, send.authorizationId, send.factorId));
            step = answered({ event: "bound", bound });
          } else throw new Error(`not a request of the chain: ${send.request}`);
        }
      } catch (reason) {
        const wasSuperseded = superseded();
        const failed = setupNext(stateOf(chosen), { event: "chain_failed", reason, superseded: wasSuperseded });
        showDialog(failed.dialog);
        let uncancelled: string | null = null;
        for (const send of failed.send) {
          if (send.request !== "clean_up" || send.cancel === null) continue;
          try {
            await cancelOnce(send.cancel);
            if (send.removeAfterCancel !== null && epoch === getSignInEpoch()) {
              await whileShown(removeUnfinished(send.removeAfterCancel)).catch(() => undefined);
            }
          } catch {
            // What cannot be cleaned up stays listed as an unfinished setup, and the dialog's
            // Cancel cancels the authorisation again.
            uncancelled = send.cancel;
          }
        }
        if (failed.send.length === 0) return;
        const ended = setupNext(stateOf(chosen), { event: "cleaned_up", reason, superseded: wasSuperseded, uncancelled, cancelled: cancelled.current });
        settled(ended);
      } finally {
        if (mine === dialogGeneration.current) setWorking(false);
      }
    },
    [cancelOnce],
  );

  const retry = useCallback(() => {
    const step = setupNext(stateOf(attempt.current), { event: "retry_pressed" });
    settled(step);
    for (const send of step.send) if (send.request === "replay") void runChain(send.attempt.label, send.attempt.mode, send.attempt);
  }, [runChain]);

  const checkSetupStatus = useCallback(async () => {
    const held = stateOf(attempt.current);
    const asked = setupNext(held, { event: "check_setup_status" });
    settled(asked);
    const [send] = asked.send;
    if (send?.request !== "trust_status") return;
    setWorking(true);
    let answer: SetupEvent;
    try {
      answer = { event: "trust_status_read", trust: await whileShown(trustStatus(newRequestId(), send.authorizationId)), now: Date.now() };
    } catch (reason) {
      answer = { event: "trust_status_failed", reason };
    }
    const step = setupNext(held, answer);
    settled(step);
    if (step.state.onScreen !== null) setOnScreen(step.state.onScreen);
    setWorking(false);
  }, []);

  /**
   * Leaves the add dialog: its authorisation is cancelled once and its unfinished factor removed.
   * Until both end the dialog stays, working, so that no new set-up meets the one being cancelled;
   * a cancel that fails keeps the attempt in "trust_retry" to be cancelled again.
   */
  const closeAdd = useCallback(async () => {
    if (working) return;
    dialogGeneration.current += 1;
    const mine = dialogGeneration.current;
    const pressed = stateOf(attempt.current);
    const step = setupNext(pressed, { event: "cancel_pressed", cancelled: cancelled.current });
    const plan = step.send.find((send) => send.request === "cancel_attempt")?.plan;
    settled(step);
    if (plan === undefined) return;
    setWorking(true);
    let answer: SetupEvent = { event: "attempt_cancelled" };
    try {
      const held = [...plan.cancel];
      if (plan.replayBegin !== null) {
        try {
          held.push((await whileShown(beginTrust(plan.replayBegin))).authorization_id);
        } catch (reason) {
          if (!plan.grantedNothing.has(code(reason))) throw reason;
        }
      }
      for (const id of held) {
        toCancel.current = id;
        await cancelOnce(id, plan.ended);
      }
      if (plan.removeAfter !== null) await whileShown(removeUnfinished(plan.removeAfter)).catch(() => undefined);
    } catch (reason) {
      answer = { event: "attempt_cancel_failed", reason };
    } finally {
      if (mine === dialogGeneration.current) setWorking(false);
    }
    if (mine !== dialogGeneration.current) return;
    const ended = setupNext(pressed, answer);
    if (ended.state.attempt !== null) attempt.current = ended.state.attempt;
    settled(ended);
  }, [working, cancelOnce]);

  /** A session error inside the add dialog: the dialog goes, so that the sign-in prompt can be answered. */
  const closeForSignIn = useCallback(() => {
    dialogGeneration.current += 1;
    clearAttempt();
    setMessage("");
    setAddState("closed");
  }, []);

  const runCommit = useCallback(
    async (pending: PendingCommit) => {
      workGeneration.current += 1;
      const mine = workGeneration.current;
      const epoch = getSignInEpoch();
      const current = () => mine === workGeneration.current && epoch === getSignInEpoch();
      let answer: SetupEvent;
      try {
        answer = { event: "committed", reply: await whileShown(commitTrust(pending.requestId, pending.authorizationId)) };
      } catch (reason) {
        answer = { event: "commit_failed", reason };
      }
      if (!current()) return;
      const before = { ...stateOf(null), commit: pending };
      applied(before, setupNext(before, answer));
    },
    [applied],
  );

  /** Runs a step of the set-up on screen or its commit from the state as this render shows it. */
  const step = useCallback(
    (happened: SetupEvent) => {
      const before = { ...stateOf(attempt.current), onScreen, commit, expired };
      for (const send of applied(before, setupNext(before, happened))) {
        if (send.request === "commit") void runCommit(send.commit);
      }
    },
    [onScreen, commit, expired, applied, runCommit],
  );

  const verifiedOnScreen = useCallback(() => step({ event: "onVerified", requestId: newRequestId() }), [step]);

  /** "Not now" after a code that was accepted but not saved. */
  const saveLater = useCallback(() => step({ event: "not_now", requestId: newRequestId() }), [step]);

  const verifiedResumed = useCallback((setup: SetupRef) => step({ event: "resumed_verified", setup, requestId: newRequestId() }), [step]);
  const resumeLater = useCallback((setup: SetupRef) => step({ event: "resumed_not_now", setup, requestId: newRequestId() }), [step]);

  const checkCommit = useCallback(async () => {
    if (commit === null) return;
    setWorking(true);
    let answer: SetupEvent;
    try {
      answer = { event: "commit_status_read", trust: await whileShown(trustStatus(newRequestId(), commit.authorizationId)) };
    } catch (reason) {
      answer = { event: "commit_status_failed", reason };
    }
    const before = { ...stateOf(null), commit };
    applied(before, setupNext(before, answer));
    setWorking(false);
  }, [commit, applied]);

  // Called from the code entry's own timer: the enrolment is read as it is then, not as rendered.
  const expireOnScreen = useCallback(() => {
    setOnScreen((shown) => {
      const next = setupNext({ ...stateOf(null), onScreen: shown }, { event: "onAuthorizationExpired" }).state;
      if (next.expired !== null) setExpired(next.expired);
      return next.onScreen;
    });
  }, []);

  /**
   * Cancels the set-up shown on screen, or its expired remains, and removes its factor. Once the
   * authorisation is cancelled its enrolment can never be finished: it leaves the screen whatever
   * the removal gives, and a factor left over is listed as an unfinished setup.
   */
  const abandon = useCallback(
    async (abandoning: Abandoning) => {
      const { setup, settled } = abandoning;
      setWorking(true);
      setAlert("");
      let cancelledNow = false;
      const take = (step: SetupStep) => {
        showScreen(step.screen);
        return applied(stateOf(null), step);
      };
      try {
        await cancelOnce(setup.authorizationId, settled);
        cancelledNow = true;
        take(setupNext(stateOf(null), { event: "setup_cancelled", ...abandoning }));
        await whileShown(removeUnfinished(setup.factorId));
        take(setupNext(stateOf(null), { event: "setup_removed", ...abandoning }));
      } catch (reason) {
        for (const send of take(setupNext(stateOf(null), { event: "abandon_failed", reason, cancelled: cancelledNow, ...abandoning }))) {
          if (send.request === "remove_with_fresh_verification") await latest.current.removeWithFreshVerification(send.factorId);
        }
      } finally {
        setWorking(false);
      }
    },
    [cancelOnce, applied],
  );

  /** Cancel on the enrolment shown: a code whose answer was lost may have been accepted, so the factor is read first. */
  const cancelOnScreen = useCallback(async () => {
    const before = { ...stateOf(attempt.current), onScreen, commit, expired };
    if (onScreen === null || !setupNext(before, { event: "onCancel" }).send.some((send) => send.request === "list_factors")) return;
    setWorking(true);
    setAlert("");
    let answer: SetupEvent;
    try {
      const factorVerified = await whileShown(isVerified(onScreen.factorId));
      answer = { event: "factors_listed", factorVerified, requestId: newRequestId() };
    } catch (reason) {
      answer = { event: "factors_unlisted", reason };
    }
    setWorking(false);
    for (const send of applied(before, setupNext(before, answer))) {
      if (send.request === "commit") void runCommit(send.commit);
      else if (send.request === "cancel") void abandon(send.abandoning);
    }
  }, [onScreen, commit, expired, abandon, applied, runCommit]);

  /** "Cancel setup" after an unconfirmed cancel, or "Remove expired setup". */
  const abandonPressed = useCallback(
    (pressed: SetupEvent) => {
      for (const send of setupNext({ ...stateOf(null), expired }, pressed).send) if (send.request === "cancel") void abandon(send.abandoning);
    },
    [expired, abandon],
  );
  const cancelAgain = useCallback(() => {
    if (unconfirmedCancel) abandonPressed({ event: "cancel_again_pressed", unconfirmed: unconfirmedCancel });
  }, [unconfirmedCancel, abandonPressed]);
  const removeExpired = useCallback(() => abandonPressed({ event: "remove_expired_pressed" }), [abandonPressed]);

  const checkExpired = useCallback(async () => {
    if (expired === null) return;
    setWorking(true);
    let answer: SetupEvent;
    try {
      answer = { event: "expired_status_read", trust: await whileShown(trustStatus(newRequestId(), expired.authorizationId)) };
    } catch (reason) {
      answer = { event: "expired_status_failed", reason };
    }
    const before = { ...stateOf(null), expired };
    applied(before, setupNext(before, answer));
    setWorking(false);
  }, [expired, applied]);

  return {
    addState, setAddState, phaseShown, message, setMessage, working, onScreen, commit, expired, alert, unconfirmedCancel, cancelAgain,
    closeForSignIn,
    hasEnrollment: () => attempt.current?.enrollment !== undefined,
    leaving: () => attempt.current?.leaving === true,
    openAdd, runChain, retry, checkSetupStatus, closeAdd, verifiedOnScreen, expireOnScreen, cancelOnScreen,
    retryCommit: () => step({ event: "retry_saving" }), checkCommit, removeExpired, checkExpired, cancelOnce,
    saveLater, verifiedResumed, resumeLater,
  };
}

export type Setup = ReturnType<typeof useSetup>;
