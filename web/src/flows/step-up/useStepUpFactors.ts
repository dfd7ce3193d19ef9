// The factors that can verify a sensitive action: verified with the authentication service and
// trusted by the backend, loaded together under the sign-in epoch the dialog opened with.
import { useEffect, useRef, useState } from "react";
import { reasonText } from "../../bridge/reason-text";
import { getSignInEpoch } from "../../client/state";
import { isSessionError } from "../../messages/session-errors";
import { listFactors, type Factor } from "../../security/factor-operations";
import { readStatus } from "../../security/trust-actions";
import type { SecurityStatus } from "../../security/trust-record";
import { factorErrorText } from "../../security/verification-failure";

export interface StepUpFactors {
  loading: boolean;
  error: string;
  status: SecurityStatus | null;
  usable: Factor[];
}

export function useStepUpFactors(sessionError: (failure: unknown) => void): StepUpFactors {
  const [state, setState] = useState<StepUpFactors>({ loading: true, error: "", status: null, usable: [] });
  const report = useRef(sessionError);
  report.current = sessionError;

  useEffect(() => {
    let open = true;
    const epoch = getSignInEpoch();
    const current = () => open && epoch === getSignInEpoch();
    Promise.all([listFactors(), readStatus()]).then(
      ([factors, status]) => {
        if (!current()) return;
        const trusted = new Set(status.factor_trust.trusted_factors.map((factor) => factor.factor_id));
        const usable = factors.filter((factor) => factor.status === "verified" && trusted.has(factor.id));
        setState({ loading: false, error: "", status, usable });
      },
      (reason: unknown) => {
        if (!current()) return;
        const text = reasonText(reason);
        if (text === "obsolete_request") return;
        if (isSessionError(text)) return report.current(reason);
        setState({ loading: false, error: factorErrorText(reason), status: null, usable: [] });
      },
    );
    return () => {
      open = false;
    };
    // Loaded once per opening.
  }, []);

  return state;
}
