// The app info, the account summary and the status line, with the account generation that only
// the workspace's sign-out raises: whatever was started under an older one writes nothing.
import { useCallback, useRef, useState } from "react";
import { desktop } from "../../bridge/bridge";
import { loadAccountSummary, type AccountSummary } from "../../client/account";
import * as commands from "../../client/commands";
import type { AppInfo, Preferences } from "../../client/types";

export const PAUSED_STATUS = "Ads are paused. You decide when to start.";
export const READY_STATUS = "Ready. Waiting for an eligible placement.";

export function useAccount() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [me, setMe] = useState<AccountSummary | null>(null);
  const [status, setStatus] = useState(PAUSED_STATUS);
  const [sessionIssue, setSessionIssue] = useState(false);
  const generation = useRef(0);
  // Set while the person has to sign in again; offer requests stay closed meanwhile.
  const signInAgain = useRef(false);
  if (me && !sessionIssue) signInAgain.current = false;
  const infoRef = useRef(info);
  infoRef.current = info;
  // Counts the engine's status lines: one that came while `change` ran is newer than its reply.
  const engineLines = useRef(0);

  const setEngineStatus = useCallback((text: string) => {
    engineLines.current += 1;
    setStatus(text);
  }, []);

  const refresh = useCallback(async () => {
    const captured = generation.current;
    const summary = await loadAccountSummary();
    if (generation.current === captured) setMe(summary);
    return summary;
  }, []);

  const change = useCallback(async (fields: Partial<Preferences>) => {
    const current = infoRef.current;
    if (!current) return;
    const merged = { ...current.preferences, ...fields };
    const linesBefore = engineLines.current;
    if (desktop && fields.enabled === false) setInfo({ ...current, preferences: merged });
    let failure: unknown = null;
    try {
      await commands.setPreferences(merged);
    } catch (reason) {
      failure = reason;
    }
    try {
      // A browser has no record to reload: a refused change keeps the one from before it.
      const next = desktop ? await commands.appInfo() : failure === null ? { ...current, preferences: merged } : current;
      setInfo(next);
      if (engineLines.current === linesBefore) setStatus(next.preferences.enabled ? READY_STATUS : PAUSED_STATUS);
    } catch (reason) {
      failure ??= reason;
    }
    if (failure !== null) throw failure;
  }, []);

  return { info, setInfo, me, setMe, status, setStatus, setEngineStatus, sessionIssue, setSessionIssue, generation, signInAgain, refresh, change };
}
