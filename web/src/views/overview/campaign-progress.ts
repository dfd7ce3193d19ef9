// The four steps of the advertiser's campaign checklist, derived from the campaign list.
import type { CampaignRecord } from "../../client/campaigns";

export interface CampaignProgress {
  created: boolean;
  approved: boolean;
  funded: boolean;
  running: boolean;
}

const BUDGET_DEDUCTIONS = ["spent_micros", "reserved_micros", "refunded_micros", "chargeback_micros"] as const;

function micros(campaign: CampaignRecord, field: string): number {
  const value = campaign[field];
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function remainingBudget(campaign: CampaignRecord): number {
  return BUDGET_DEDUCTIONS.reduce((left, field) => left - micros(campaign, field), micros(campaign, "funded_micros"));
}

export function campaignProgress(campaigns: readonly CampaignRecord[]): CampaignProgress {
  const active = campaigns.filter((campaign) => !campaign.archived_at && campaign.state !== "stopped");
  const approved = active.filter((campaign) => campaign.review_status === "approved");
  // Partner-funded campaigns are paid for elsewhere; they never count as a budget chosen here.
  const funded = approved.filter((campaign) => campaign.funding_source !== "partner" && remainingBudget(campaign) > 0);
  return {
    created: active.length > 0,
    approved: approved.length > 0,
    funded: funded.length > 0,
    running: funded.some((campaign) => campaign.state === "running"),
  };
}
