// The sign-in sessions of the account under one sign-in epoch: every load has a generation, and a
// result counts only while the section is shown, its generation is the newest and the epoch is
// the same.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { toCommandError } from "../../bridge/reason-text";
import { getSignInEpoch, useSignInEpoch } from "../../client/state";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";
import { loadSessions, signOutOthers, type SessionList } from "./sessions";

export const REFRESH_AFTER_SIGN_OUT =
  "The list could not be refreshed just now. The sign-out above was already confirmed by the service.";
export const OTHERS_SIGNED_OUT = "Other sessions were signed out. This session stays signed in.";
export const SIGN_OUT_UNCONFIRMED =
  "The service did not confirm signing out other sessions, so the request may or may not have been applied. Use “Check sessions” to see the current state — nothing was retried automatically.";

export interface Sessions {
  list: SessionList | null;
  loading: boolean;
  signingOut: boolean;
  alert: string;
  note: string;
  message: string;
  epoch: number;
  load(): Promise<boolean>;
  signOutOthers(): Promise<void>;
}

export function useSessions({ reportError }: Workspace): Sessions {
  const epoch = useSignInEpoch();
  const [list, setList] = useState<SessionList | null>(null);
  const [loading, setLoading] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  const [alert, setAlert] = useState("");
  const [note, setNote] = useState("");
  const [message, setMessage] = useState("");
  const generation = useRef(0);
  const shown = useRef(false);

  const counts = (current: number, loadedEpoch: number) =>
    shown.current && current === generation.current && loadedEpoch === getSignInEpoch();

  const fail = useCallback(
    (reason: unknown, afterSignOut: boolean) => {
      const text = toCommandError(reason).message;
      if (text === "obsolete_request") return;
      if (isSessionError(text)) {
        // This session is gone too: nothing here may say it stays signed in.
        setMessage("");
        reportError(reason);
      } else if (afterSignOut) setNote(REFRESH_AFTER_SIGN_OUT);
      else setAlert(errorText(reason));
    },
    [reportError],
  );

  const read = useCallback(
    async (afterSignOut: boolean) => {
      const current = ++generation.current;
      const loadedEpoch = getSignInEpoch();
      setLoading(true);
      setList(null);
      setAlert("");
      setNote("");
      try {
        const loaded = await loadSessions();
        if (!counts(current, loadedEpoch)) return false;
        setList(loaded);
        return true;
      } catch (reason) {
        if (counts(current, loadedEpoch)) fail(reason, afterSignOut);
        return false;
      } finally {
        if (counts(current, loadedEpoch)) setLoading(false);
      }
    },
    [fail],
  );

  useEffect(() => {
    shown.current = true;
    setMessage("");
    void read(false);
    return () => {
      shown.current = false;
      generation.current++;
    };
  }, [epoch, read]);

  const signOut = useCallback(async () => {
    const current = generation.current;
    const startedEpoch = getSignInEpoch();
    setSigningOut(true);
    setAlert("");
    setNote("");
    setMessage("");
    try {
      let confirmed: boolean;
      try {
        confirmed = await signOutOthers();
      } catch (reason) {
        if (!counts(current, startedEpoch)) return;
        const text = toCommandError(reason).message;
        if (text === "obsolete_request") return;
        if (isSessionError(text)) reportError(reason);
        else setAlert(SIGN_OUT_UNCONFIRMED);
        return;
      }
      if (!counts(current, startedEpoch)) return;
      if (!confirmed) {
        setAlert(SIGN_OUT_UNCONFIRMED);
        return;
      }
      setMessage(OTHERS_SIGNED_OUT);
      if (await read(true)) setMessage(OTHERS_SIGNED_OUT);
    } finally {
      setSigningOut(false);
    }
  }, [read, reportError]);

  return { list, loading, signingOut, alert, note, message, epoch, load: () => read(false), signOutOthers: signOut };
}
