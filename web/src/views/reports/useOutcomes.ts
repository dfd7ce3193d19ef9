// The campaign outcomes for the shown report's period and the chosen campaign, while asked for.
import { useEffect, useState } from "react";
import { toCommandError } from "../../bridge/reason-text";
import { loadOutcomes, type Outcomes, type Report } from "../../client/reports";

export const OUTCOMES_FAILED = "Campaign outcomes could not be loaded. Refresh the report to retry.";

export interface OutcomesState {
  outcomes: Outcomes | null;
  loading: boolean;
  error: string;
}

export function useOutcomes(report: Report | null, campaignId: string | null, wanted: boolean): OutcomesState {
  const [state, setState] = useState<OutcomesState>({ outcomes: null, loading: false, error: "" });
  useEffect(() => {
    const asked = wanted && report !== null;
    setState({ outcomes: null, loading: asked, error: "" });
    if (!asked) return;
    let current = true;
    loadOutcomes(report.from, report.to, campaignId).then(
      (outcomes) => current && setState({ outcomes, loading: false, error: "" }),
      (reason) => {
        // A reply of an earlier sign-in is dropped, not shown as a failure.
        if (!current || toCommandError(reason).message === "obsolete_request") return;
        setState({ outcomes: null, loading: false, error: OUTCOMES_FAILED });
      },
    );
    return () => {
      current = false;
    };
  }, [report, campaignId, wanted]);
  return state;
}
