// The launch-credit claim as the Campaigns tab reads it from the status.
import type { PromoStatus } from "../../client/promo";
import { isRecord } from "../../client/records";

export interface LaunchClaim {
  id: string;
  expiresAt: string;
  creditMicros: number;
  name: string;
}

/** The claim when its state is "claimed", else null. */
export function claimedCredit(promo: PromoStatus | null): LaunchClaim | null {
  const claim = promo?.claim;
  if (!isRecord(claim) || claim.state !== "claimed" || typeof claim.id !== "string") return null;
  const promotion = isRecord(claim.promotion) ? claim.promotion : {};
  return {
    id: claim.id,
    expiresAt: typeof claim.expires_at === "string" ? claim.expires_at : "",
    creditMicros: Number.isSafeInteger(promotion.credit_micros) ? (promotion.credit_micros as number) : 0,
    name: typeof promotion.name === "string" && promotion.name !== "" ? promotion.name : "CREDIT RECEIPT",
  };
}

/** Whether the claim's expiry has passed at `now` (milliseconds); an unreadable one has not. */
export function claimExpired(claim: LaunchClaim, now: number): boolean {
  const expires = Date.parse(claim.expiresAt);
  return !Number.isNaN(expires) && expires <= now;
}
