// The filter panel: whose report, which period, which campaign, and loading it again.
import type { CampaignRecord } from "../../client/campaigns";
import type { ReportView } from "../../client/reports";
import { Button, Field, Panel, Select } from "../../design";
import { PERIODS, type PeriodDays } from "./period";
import type { ReportFilters as Filters } from "./useReport";

interface ReportFiltersProps {
  filters: Filters;
  change(filters: Filters): void;
  campaigns: readonly CampaignRecord[];
  loading: boolean;
  refresh(): void;
}

const campaignOptions = (campaigns: readonly CampaignRecord[]) =>
  campaigns.flatMap((campaign) =>
    typeof campaign.id === "string" ? [{ id: campaign.id, headline: typeof campaign.headline === "string" ? campaign.headline : "" }] : [],
  );

export function ReportFilters({ filters, change, campaigns, loading, refresh }: ReportFiltersProps) {
  return (
    <Panel className="report-filters" aria-label="Report filters">
      <Field label="Report">
        <Select value={filters.view} onChange={(event) => change({ ...filters, view: event.target.value as ReportView })}>
          <option value="advertiser">My campaigns</option>
          <option value="recipient">My earnings</option>
        </Select>
      </Field>
      <Field label="Period">
        <Select value={filters.days} onChange={(event) => change({ ...filters, days: Number(event.target.value) as PeriodDays })}>
          {PERIODS.map((period) => (
            <option key={period.days} value={period.days}>
              {period.label}
            </option>
          ))}
        </Select>
      </Field>
      {filters.view === "advertiser" && (
        <Field label="Campaign">
          <Select
            value={filters.campaignId ?? ""}
            onChange={(event) => change({ ...filters, campaignId: event.target.value === "" ? null : event.target.value })}
          >
            <option value="">All campaigns</option>
            {campaignOptions(campaigns).map((campaign) => (
              <option key={campaign.id} value={campaign.id}>
                {campaign.headline}
              </option>
            ))}
          </Select>
        </Field>
      )}
      <Button disabled={loading} onClick={refresh}>
        Refresh report
      </Button>
    </Panel>
  );
}
