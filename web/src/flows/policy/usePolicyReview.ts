// The Terms and Privacy review: load the current record, agree to its version, and confirm an
// agreement whose reply could not be read. Loads and accepts each have a generation; a result
// counts only while the dialog is open, its generation is the newest and the epoch stayed.
import { useCallback, useEffect, useRef, useState } from "react";
import { toCommandError } from "../../bridge/reason-text";
import { policyAccept, policyStatus, type PolicyStatus } from "../../client/policy";
import { getSignInEpoch, useSignInEpoch } from "../../client/state";
import { isSessionError } from "../../messages/session-errors";

export const LOAD_FAILED = "The Terms could not be loaded right now. Retry below.";
export const CONFIRM_FAILED = "We could not confirm your agreement. Retry the check.";
export const AGREEMENT_RECORDED = "Agreement recorded. You can continue your task.";

interface ReviewInputs {
  userId: string;
  reportError: (failure: unknown) => void;
  /** Closes the dialog with the notice that the agreement was recorded. */
  recorded: () => void;
}

export function usePolicyReview({ userId, reportError, recorded }: ReviewInputs) {
  const [record, setRecordState] = useState<PolicyStatus | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const [agreed, setAgreed] = useState(false);
  const [accepting, setAccepting] = useState(false);
  const [pending, setPendingState] = useState(false);
  const [versionNotice, setVersionNotice] = useState(false);
  const epoch = useSignInEpoch();

  // What the replies' continuations read, beside the rendered state.
  const shown = useRef<PolicyStatus | null>(null);
  const confirming = useRef(false);
  const acceptedVersion = useRef<string | null>(null);
  const loadGeneration = useRef(0);
  const acceptGeneration = useRef(0);
  const open = useRef(true);
  const outer = useRef({ reportError, recorded });
  outer.current = { reportError, recorded };

  const setRecord = (next: PolicyStatus | null) => {
    shown.current = next;
    setRecordState(next);
  };
  const setPending = (next: boolean) => {
    confirming.current = next;
    setPendingState(next);
  };
  const failureText = () => (confirming.current ? CONFIRM_FAILED : LOAD_FAILED);

  const apply = useCallback((next: PolicyStatus) => {
    const before = shown.current;
    if (before !== null && next.current !== null && next.current.version !== before.current?.version) {
      setAgreed(false);
      setVersionNotice(true);
    }
    setRecord(next);
    if (!confirming.current) return;
    setPending(false);
    setError("");
    if (next.accepted && next.current.version === acceptedVersion.current) outer.current.recorded();
    else setAgreed(false);
  }, []);

  const load = useCallback(async () => {
    const generation = ++loadGeneration.current;
    const startedIn = getSignInEpoch();
    const live = () => open.current && generation === loadGeneration.current && startedIn === getSignInEpoch();
    setLoading(true);
    setError("");
    try {
      const next = await policyStatus();
      if (!live()) return;
      if (next === null) setError(failureText());
      else apply(next);
    } catch (reason) {
      if (!live()) return;
      const message = toCommandError(reason).message;
      if (message === "obsolete_request") return;
      if (isSessionError(message)) outer.current.reportError(reason);
      else setError(failureText());
    } finally {
      if (live()) setLoading(false);
    }
  }, [apply]);

  const agree = useCallback(async () => {
    const version = shown.current?.current?.version;
    if (!agreed || version === undefined || accepting) return;
    const generation = ++acceptGeneration.current;
    const startedIn = getSignInEpoch();
    const live = () => open.current && generation === acceptGeneration.current && startedIn === getSignInEpoch();
    acceptedVersion.current = version;
    setAccepting(true);
    setError("");
    setVersionNotice(false);
    try {
      const reply = await policyAccept(version);
      if (!live()) return;
      if (reply === null) {
        setPending(true);
        setError(CONFIRM_FAILED);
      } else if (reply.accepted && reply.current.version === version) {
        setRecord(reply);
        outer.current.recorded();
      } else {
        apply({ ...reply, accepted: false, accepted_at: null } as PolicyStatus);
      }
    } catch (reason) {
      if (!live()) return;
      const message = toCommandError(reason).message;
      if (message === "policy_version_mismatch") {
        setAgreed(false);
        setVersionNotice(true);
        void load();
      } else if (message === "obsolete_request") {
        return;
      } else if (isSessionError(message)) {
        outer.current.reportError(reason);
      } else {
        setPending(true);
        setError(CONFIRM_FAILED);
      }
    } finally {
      if (live()) setAccepting(false);
    }
  }, [agreed, accepting, apply, load]);

  // A new account or sign-in starts the review afresh.
  useEffect(() => {
    open.current = true;
    loadGeneration.current += 1;
    acceptGeneration.current += 1;
    setRecord(null);
    setLoading(false);
    setError("");
    setAgreed(false);
    setAccepting(false);
    setPending(false);
    setVersionNotice(false);
    acceptedVersion.current = null;
    void load();
    return () => {
      open.current = false;
    };
  }, [userId, epoch, load]);

  const check = (value: boolean) => {
    setAgreed(value);
    setError("");
  };

  return { record, loading, error, agreed, check, accepting, pending, versionNotice, load, agree };
}
