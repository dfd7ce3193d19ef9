// The report for the chosen filters: loaded again whenever a filter, the account, `reload` or the
// refresh counter changes; a reply for filters that changed meanwhile is dropped.
import { useEffect, useState } from "react";
import { loadReport, type Report, type ReportView } from "../../client/reports";
import { reportPeriod, type PeriodDays } from "./period";

export const REPORT_FAILED = "We couldn’t load your report. Your balances are unaffected.";

export interface ReportFilters {
  view: ReportView;
  days: PeriodDays;
  campaignId: string | null;
}

export interface ReportState {
  report: Report | null;
  loading: boolean;
  error: string;
}

export function useReport(
  userId: string | null,
  { view, days, campaignId }: ReportFilters,
  reload: number,
  refreshes: number,
  now: () => number = Date.now,
): ReportState {
  const [state, setState] = useState<ReportState>({ report: null, loading: false, error: "" });
  useEffect(() => {
    setState({ report: null, loading: userId !== null, error: "" });
    if (userId === null) return;
    let current = true;
    const { from, to } = reportPeriod(now(), days);
    loadReport({ view, from, to, campaignId: view === "advertiser" ? campaignId : null }).then(
      (report) => current && setState({ report, loading: false, error: "" }),
      () => current && setState({ report: null, loading: false, error: REPORT_FAILED }),
    );
    return () => {
      current = false;
    };
  }, [userId, view, days, campaignId, reload, refreshes, now]);
  return state;
}
