// The campaign list of the Campaigns tab; its editor reads the records' fields.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export type CampaignRecord = Record<string, unknown>;

export async function loadCampaigns(): Promise<CampaignRecord[]> {
  const reply = await api("campaigns");
  if (!Array.isArray(reply) || !reply.every(isRecord)) {
    throw new CommandError("The campaigns could not be read. Retry in a moment.");
  }
  return reply;
}
