// The step-up dialog's state: the factors that can verify a sensitive action are loaded together
// under the sign-in epoch the dialog opened with, and each event's requests are run here.
import { useCallback, useEffect, useRef, useState } from "react";
import { getSignInEpoch } from "../../client/state";
import { listFactors } from "../../security/factor-operations";
import { readStatus } from "../../security/trust-actions";
import { OPENED, stepUpNext, type StepUpEvent, type StepUpSend } from "./step-up-steps";

export interface StepUpRoads {
  close(): void;
  verified(): void;
  sessionError(failure: unknown): void;
}

export function useStepUp(roads: StepUpRoads) {
  const [state, setState] = useState(OPENED);
  const latest = useRef({ state, roads });
  latest.current.roads = roads;

  const run = useCallback((happened: StepUpEvent) => {
    const next = stepUpNext(latest.current.state, happened);
    latest.current.state = next.state;
    setState(next.state);
    next.send.forEach((request: StepUpSend) => {
      const { close, verified, sessionError } = latest.current.roads;
      if (request.request === "report_error") sessionError(request.reason);
      else if (request.request === "close") close();
      else verified();
    });
  }, []);

  useEffect(() => {
    let open = true;
    const epoch = getSignInEpoch();
    const current = () => open && epoch === getSignInEpoch();
    Promise.all([listFactors(), readStatus()]).then(
      ([factors, status]) => current() && run({ event: "loaded", factors, status }),
      (reason: unknown) => current() && run({ event: "load_failed", reason }),
    );
    return () => {
      open = false;
    };
    // Loaded once per opening.
  }, [run]);

  return { state, run };
}
