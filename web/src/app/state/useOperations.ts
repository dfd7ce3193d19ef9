// The banners, the failure route every view uses, and `work`: one user operation at a time.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { desktop } from "../../bridge/bridge";
import { toCommandError } from "../../bridge/reason-text";
import * as commands from "../../client/commands";
import type { AppInfo } from "../../client/types";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";
import type { Setter } from "../../workspace/workspace";

interface OperationInputs {
  signInAgain: RefObject<boolean>;
  setSessionIssue: Setter<boolean>;
  setInfo: Setter<AppInfo | null>;
  setLoadError: Setter<string>;
  dropRequests: () => void;
  operationTrigger: RefObject<HTMLElement | null>;
}

export function useOperations({ signInAgain, setSessionIssue, setInfo, setLoadError, dropRequests, operationTrigger }: OperationInputs) {
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  // Some web views drop focus from a control while it is disabled for the operation it started:
  // once the operation is over, focus goes back to it, and the page stays where it is.
  useEffect(() => {
    const trigger = operationTrigger.current;
    const lost = document.activeElement === null || document.activeElement === document.body;
    if (!busy && lost && trigger?.isConnected) trigger.focus({ preventScroll: true });
  }, [busy, operationTrigger]);

  const reportError = useCallback(
    (failure: unknown) => {
      const message = toCommandError(failure).message;
      if (message === "obsolete_request") return;
      if (!isSessionError(message)) {
        setError(errorText(failure));
        return;
      }
      signInAgain.current = true;
      dropRequests();
      setSessionIssue(true);
      setLoadError("");
      setError("");
      if (desktop) commands.appInfo().then(setInfo, () => undefined);
    },
    [signInAgain, dropRequests, setSessionIssue, setInfo, setLoadError],
  );

  const work = useCallback(
    async (operation: () => Promise<unknown>) => {
      if (running.current) return;
      running.current = true;
      operationTrigger.current = document.activeElement as HTMLElement | null;
      setBusy(true);
      setError("");
      setNotice("");
      try {
        await operation();
      } catch (failure) {
        reportError(failure);
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [operationTrigger, reportError],
  );

  return { error, setError, notice, setNotice, busy, running, reportError, work };
}
