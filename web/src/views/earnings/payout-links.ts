// Payout set-up: the page of a `payout_onboard` reply, opened through the external-link dialog.
import { CommandError } from "../../bridge/reason-text";
import { api } from "../../client/api";
import { isRecord } from "../../client/records";

export async function payoutPage(payload: Record<string, unknown>): Promise<string> {
  const reply = await api("payout_onboard", payload);
  if (!isRecord(reply) || typeof reply.url !== "string") throw new CommandError("Invalid payment link.");
  return reply.url;
}
