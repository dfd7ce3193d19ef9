// What the campaign list derives from a record: its budget figures, its status and what may be
// done with it.
import type { AccountSummary } from "../../client/account";
import type { CampaignRecord } from "../../client/campaigns";

const DEFAULT_CPM_MICROS = 5_000_000;

/** The account's price per 1,000 displays. */
export function cpmMicros(me: AccountSummary | null): number {
  const cpm = (me?.settings as { cpm_micros?: unknown } | null | undefined)?.cpm_micros;
  return typeof cpm === "number" ? cpm : DEFAULT_CPM_MICROS;
}

/** A money field in micros; 0 when absent or not a number. */
export function micros(campaign: CampaignRecord, field: string): number {
  const value = campaign[field];
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export function remainingMicros(campaign: CampaignRecord): number {
  return (
    micros(campaign, "funded_micros") -
    micros(campaign, "spent_micros") -
    micros(campaign, "reserved_micros") -
    micros(campaign, "refunded_micros") -
    micros(campaign, "chargeback_micros")
  );
}

/** Whether the remaining budget pays for one display at the price per 1,000. */
export function canRunPaid(campaign: CampaignRecord, cpmMicros: number): boolean {
  return remainingMicros(campaign) >= cpmMicros / 1000;
}

export function hasBudget(campaign: CampaignRecord): boolean {
  return micros(campaign, "funded_micros") - micros(campaign, "refunded_micros") - micros(campaign, "chargeback_micros") > 0;
}

export function needsReview(campaign: CampaignRecord): boolean {
  return campaign.review_status !== "approved";
}

export const isPromo = (campaign: CampaignRecord) => campaign.funding_source === "promo";
export const isRunning = (campaign: CampaignRecord) => campaign.state === "running";
export const isStopped = (campaign: CampaignRecord) => campaign.state === "stopped";

export function statusBadge(campaign: CampaignRecord, archivedView: boolean, cpmMicros: number): string {
  if (archivedView) return "Archived";
  if (isStopped(campaign)) return "Stopped";
  if (isRunning(campaign)) return canRunPaid(campaign, cpmMicros) ? "Running" : "Free rotation";
  return hasBudget(campaign) ? "Paused" : "Needs budget";
}

/** The lines under the badge. */
export function statusNotes(campaign: CampaignRecord): string[] {
  const notes: string[] = [];
  if (isPromo(campaign)) notes.push("Promo campaign");
  if (typeof campaign.continued_from_campaign_id === "string" && campaign.continued_from_campaign_id !== "") {
    notes.push("Paid continuation");
  }
  if (needsReview(campaign)) notes.push(campaign.review_status === "rejected" ? "Changes requested" : "Awaiting review");
  if (typeof campaign.review_message === "string" && campaign.review_message !== "") notes.push(campaign.review_message);
  return notes;
}

/** Whether "Start" or "Pause" is held back (besides the busy state). */
export function startBlocked(campaign: CampaignRecord, closureRequested: boolean): boolean {
  if (isStopped(campaign)) return true;
  if (isRunning(campaign)) return false;
  return !hasBudget(campaign) || needsReview(campaign) || closureRequested;
}

/** The title of the "Archive" button when it is held back, else null. */
export function archiveHold(campaign: CampaignRecord): string | null {
  if (isRunning(campaign)) return "Pause before archiving";
  if (micros(campaign, "reserved_micros") > 0) return "Wait for reserved displays to finish";
  return null;
}

export const canEdit = (campaign: CampaignRecord) => campaign.state === "paused";
