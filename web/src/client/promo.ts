// The launch-credit status, checked for the fields the shell and the Campaigns tab read.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export interface PromoStatus {
  can_claim: boolean;
  promotion: { credit_micros: number } | null;
  claim: unknown;
}

export function readPromoStatus(reply: unknown): PromoStatus {
  const promotion = isRecord(reply) ? reply.promotion : undefined;
  const promotionReadable =
    promotion === null ||
    (isRecord(promotion) && Number.isSafeInteger(promotion.credit_micros) && (promotion.credit_micros as number) >= 0);
  if (!isRecord(reply) || typeof reply.can_claim !== "boolean" || !promotionReadable) {
    throw new CommandError("The launch credit could not be read. Retry in a moment.");
  }
  return { can_claim: reply.can_claim, promotion: promotion as PromoStatus["promotion"], claim: reply.claim ?? null };
}

export async function loadPromoStatus(): Promise<PromoStatus> {
  return readPromoStatus(await api("promo_status"));
}

export function claimPromotion(): Promise<unknown> {
  return api("promo_claim");
}
