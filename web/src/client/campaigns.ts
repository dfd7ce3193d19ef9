// The campaign actions of the Campaigns tab, with the checks of the replies it reads.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord, keepFieldsOfKind, type FieldKind } from "./records";

export type CampaignRecord = Record<string, unknown>;

const UNREADABLE = "The campaign reply could not be read. Refresh your campaigns.";

/** The fields of a campaign record the views read, with their kinds. */
const CAMPAIGN_FIELDS: Readonly<Record<string, FieldKind>> = {
  id: "text",
  revision: "number",
  headline: "text",
  state: "text",
  review_status: "text",
  review_message: "text",
  funding_source: "text",
  continued_from_campaign_id: "text",
  archived_at: "text",
  offer_description: "text",
  offer_perk: "record",
  destination_url: "text",
  category_id: "text",
  background: "text",
  image_fit: "text",
  asset_id: "text",
  impressions: "number",
  funded_impressions: "number",
  bonus_impressions: "number",
  funded_micros: "number",
  spent_micros: "number",
  reserved_micros: "number",
  refunded_micros: "number",
  chargeback_micros: "number",
};

/** A campaign without the fields of another kind than the views read; null without a text `id`. */
export function readCampaign(item: Record<string, unknown>): CampaignRecord | null {
  return typeof item.id === "string" && item.id !== "" ? keepFieldsOfKind(item, CAMPAIGN_FIELDS) : null;
}

export async function loadCampaigns(): Promise<CampaignRecord[]> {
  const reply = await api("campaigns");
  if (!Array.isArray(reply) || !reply.every(isRecord)) {
    throw new CommandError("The campaigns could not be read. Retry in a moment.");
  }
  return reply.map(readCampaign).filter((campaign) => campaign !== null);
}

/** The stored image's id. */
export async function uploadAsset(png_base64: string): Promise<string> {
  const reply = await api("upload_asset", { png_base64 });
  if (!isRecord(reply) || typeof reply.id !== "string" || reply.id === "") throw new CommandError(UNREADABLE);
  return reply.id;
}

export interface CreatedCampaign {
  funding_source: unknown;
  promo_claim_id: unknown;
}

export async function createCampaign(payload: Record<string, unknown>): Promise<CreatedCampaign> {
  const reply = await api("create_campaign", payload);
  if (!isRecord(reply)) throw new CommandError(UNREADABLE);
  return { funding_source: reply.funding_source, promo_claim_id: reply.promo_claim_id };
}

export async function editCampaign(payload: Record<string, unknown>): Promise<void> {
  await api("edit_campaign", payload);
}

export async function setCampaignState(id: unknown, state: "running" | "paused"): Promise<void> {
  await api("campaign_state", { id, state });
}

export async function archiveCampaign(campaign: CampaignRecord, archived: boolean): Promise<void> {
  await api("campaign_archive", { id: campaign.id, revision: campaign.revision, archived });
}

/** The check's state: "demo" for a local demo backend. */
export async function checkDestination(campaign_id: unknown): Promise<unknown> {
  const reply = await api("destination_check", { campaign_id });
  return isRecord(reply) ? reply.state : undefined;
}

export interface PaidContinuation {
  created: boolean;
  campaign: CampaignRecord | null;
}

export async function continuePaid(campaign: CampaignRecord, idempotency_key: string): Promise<PaidContinuation> {
  const reply = await api("campaign_continue_paid", { id: campaign.id, revision: campaign.revision, idempotency_key });
  if (!isRecord(reply)) throw new CommandError(UNREADABLE);
  return { created: reply.created === true, campaign: isRecord(reply.campaign) ? readCampaign(reply.campaign) : null };
}

/** True only for exactly version 1 with paid continuation, sponsor benefits and outcome reports. */
export async function loadAdvertiserFeatures(): Promise<boolean> {
  const reply = await api("growth_advertiser_status");
  return (
    isRecord(reply) &&
    reply.version === 1 &&
    reply.paid_continuation === true &&
    reply.offer_perks === true &&
    reply.outcome_reports === true
  );
}
