// The Reports tab: the filters, then the report of the chosen period (summary, outcomes, the
// daily timeline and the breakdowns). All numbers come from the backend.
import { useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { Notice, Panel, PanelTitle, Stat, Text } from "../../design";
import { useAdvertiserFeatures } from "../campaigns/useAdvertiserFeatures";
import { Breakdowns } from "./Breakdowns";
import { countText, moneyText } from "./formats";
import { OutcomeReport } from "./OutcomeReport";
import { ReportFilters } from "./ReportFilters";
import { Timeline } from "./Timeline";
import { useOutcomes } from "./useOutcomes";
import { useReport, type ReportFilters as Filters } from "./useReport";
import "./reports.css";

export function ReportsView({ workspace }: { workspace: Workspace }) {
  const { me, reload, campaigns } = workspace;
  const userId = me?.user_id ?? null;
  const [filters, setFilters] = useState<Filters>({ view: "advertiser", days: 30, campaignId: null });
  const [refreshes, setRefreshes] = useState(0);
  const { report, loading, error } = useReport(userId, filters, reload, refreshes);
  const features = useAdvertiserFeatures(workspace);
  const advertiser = filters.view === "advertiser";
  const outcomes = useOutcomes(report, filters.campaignId, advertiser && features);

  if (userId === null) {
    return (
      <Panel aria-label="Your delivery, in detail.">
        <PanelTitle title="Your delivery, in detail." />
        <Text>Sign in to see campaign delivery, earnings by category, and the ads displayed on your devices.</Text>
      </Panel>
    );
  }

  return (
    <>
      <ReportFilters
        filters={filters}
        change={setFilters}
        campaigns={campaigns}
        loading={loading}
        refresh={() => setRefreshes((count) => count + 1)}
      />
      {loading && <Text role="status">Loading delivery records…</Text>}
      {error !== "" && <Notice tone="error">{error}</Notice>}
      {report !== null && (
        <>
          <div className="stats">
            <Stat label="Eligible displays" value={countText(report.summary.completed)} note="Completed and accepted" />
            {advertiser ? (
              <Stat label="Delivery budget used" value={moneyText(report.summary.spend_micros)} note="Includes paid budget and launch credit" />
            ) : (
              <Stat label="Earnings credited" value={moneyText(report.summary.earnings_micros)} note="For this period" />
            )}
            <Stat label="Click requests" value={countText(report.summary.clicked)} note="Requests to open an in-app offer" />
          </div>
          {advertiser && features && <OutcomeReport state={outcomes} />}
          <Timeline report={report} view={filters.view} />
          <Breakdowns report={report} view={filters.view} />
        </>
      )}
    </>
  );
}
