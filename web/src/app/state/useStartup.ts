// Start-up: the app info, then the account summary; rerun whenever the attempt counter rises.
// Nothing is written once a sign-out raised the account generation meanwhile.
import { useEffect, useState, type RefObject } from "react";
import { toCommandError } from "../../bridge/reason-text";
import { loadAccountSummary, type AccountSummary } from "../../client/account";
import * as commands from "../../client/commands";
import type { AppInfo } from "../../client/types";
import { errorText } from "../../messages/error-text";
import { isSessionError, NO_KEYRING_SERVICE } from "../../messages/session-errors";
import { RESTORING_STATUS } from "../restoring";
import type { Setter } from "../../workspace/workspace";

interface StartupInputs {
  generation: RefObject<number>;
  setInfo: Setter<AppInfo | null>;
  setMe: Setter<AccountSummary | null>;
  setStatus: Setter<string>;
  signedIn: boolean;
}

export function useStartup({ generation, setInfo, setMe, setStatus, signedIn }: StartupInputs) {
  const [initializing, setInitializing] = useState(true);
  const [startupError, setStartupError] = useState("");
  // Why nobody can be signed in yet, shown with the sign-in panel.
  const [signInReason, setSignInReason] = useState("");
  const [startupAttempt, setStartupAttempt] = useState(0);

  // An account that opened had its sign-in kept: the reason is over, also after a later sign-out.
  useEffect(() => {
    if (signedIn) setSignInReason("");
  }, [signedIn]);

  useEffect(() => {
    const captured = generation.current;
    const current = () => generation.current === captured;
    setInitializing(true);
    setStartupError("");
    setSignInReason("");

    async function run() {
      let info: AppInfo;
      try {
        info = await commands.start();
      } catch (reason) {
        if (current()) setStartupError(errorText(reason));
        return;
      }
      if (!current()) return;
      setInfo(info);
      if (info.preferences.enabled) {
        setStatus(info.restoring_delivery ? RESTORING_STATUS : "Ads are enabled. Waiting for an eligible ad.");
      }
      if (!info.configured) return;
      try {
        const summary = await loadAccountSummary();
        if (current()) setMe(summary);
      } catch (reason) {
        // A session that is gone, or a keyring that is not there yet, leaves nobody signed in:
        // the sign-in panel shows.
        const message = toCommandError(reason).message;
        if (!current() || isSessionError(message)) return;
        if (message === NO_KEYRING_SERVICE) setSignInReason(message);
        else setStartupError(errorText(reason));
      }
    }

    void run().finally(() => {
      if (current()) setInitializing(false);
    });
  }, [startupAttempt, generation, setInfo, setMe, setStatus]);

  return { initializing, setInitializing, startupError, setStartupError, setStartupAttempt, signInReason };
}
