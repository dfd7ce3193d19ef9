// The "engine" event of the desktop: status lines, offer requests, and the account reloads that
// a display or a change of delivery asks for. Registered once for the workspace's lifetime.
import { useEffect, useRef, type RefObject } from "react";
import { desktop } from "../../bridge/bridge";
import type { AccountSummary } from "../../client/account";
import * as commands from "../../client/commands";
import type { AppInfo, OfferRequest } from "../../client/types";
import { statusText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";
import type { Setter } from "../../workspace/workspace";

// Messages after which delivery is switched another way; the last one pauses a restore whose
// saved account did not match.
const DELIVERY_CHANGES: ReadonlySet<string> = new Set(["Ads paused.", "Ads enabled.", "Sign in to the saved account before resuming ads."]);

interface EngineInputs {
  generation: RefObject<number>;
  signInAgain: RefObject<boolean>;
  running: RefObject<boolean>;
  setEngineStatus: (text: string) => void;
  setInfo: Setter<AppInfo | null>;
  setOfferRequest: Setter<OfferRequest | null>;
  setStartupError: Setter<string>;
  setSessionIssue: Setter<boolean>;
  refresh: () => Promise<AccountSummary>;
  reportError: (failure: unknown) => void;
}

export function useEngineListener(inputs: EngineInputs): void {
  // The handlers read the latest inputs; the listener itself is registered only once.
  const latest = useRef(inputs);
  latest.current = inputs;

  useEffect(() => {
    if (!desktop) return;
    const read = () => latest.current;

    const takeOfferRequest = async () => {
      const { generation, signInAgain, setOfferRequest, reportError } = read();
      const captured = generation.current;
      try {
        const request = await commands.takeOfferRequest();
        if (request && generation.current === captured && !signInAgain.current) setOfferRequest(request);
      } catch (failure) {
        reportError(failure);
      }
    };

    const deliveryChanged = async () => {
      const { generation, running, setInfo, refresh, setStartupError, setSessionIssue } = read();
      const captured = generation.current;
      const info = await commands.appInfo();
      if (generation.current !== captured) return;
      if (!info.preferences.enabled || running.current) {
        setInfo(info);
        return;
      }
      // The account before the info that ends a restore: a page waiting for the saved sign-in
      // goes straight to the workspace, never through its failed start.
      try {
        await refresh();
      } finally {
        if (generation.current === captured) setInfo(info);
      }
      if (generation.current !== captured) return;
      setStartupError("");
      setSessionIssue(false);
    };

    const onMessage = (message: string) => {
      if (message === "Offer requested.") {
        void takeOfferRequest();
        return;
      }
      const { setEngineStatus, reportError, refresh } = read();
      setEngineStatus(statusText(message));
      if (isSessionError(message)) reportError(message);
      else if (message === "Display recorded.") refresh().catch(reportError);
      else if (DELIVERY_CHANGES.has(message)) deliveryChanged().catch(reportError);
    };

    let stop: (() => Promise<void>) | null = null;
    let unmounted = false;
    commands.listenEngine(onMessage).then(
      (unlisten) => {
        if (unmounted) {
          void unlisten().catch(() => undefined);
          return;
        }
        stop = unlisten;
        // A request may have been queued before the page listened.
        void takeOfferRequest();
      },
      (failure: unknown) => read().reportError(failure),
    );
    return () => {
      unmounted = true;
      void stop?.().catch(() => undefined);
    };
  }, []);
}
