// How long a loaded offer may be shown before it is loaded again.

/** An offer further ahead than this was not checked just now and is refused. */
export const MAX_VALIDITY_MS = 65_000;

/** Milliseconds until `valid_until`, or null when the offer must be refused. */
export function remainingValidity(validUntil: string, now: number): number | null {
  const remaining = Date.parse(validUntil) - now;
  return Number.isFinite(remaining) && remaining > 0 && remaining <= MAX_VALIDITY_MS ? remaining : null;
}

/** The delay of the reload: the validity, or a benefit's expiry when that comes first. */
export function reloadDelay(remaining: number, perkExpiresAt: string | null, now: number): number {
  const untilExpiry = perkExpiresAt === null ? Number.NaN : Date.parse(perkExpiresAt) - now;
  return untilExpiry > 0 && untilExpiry < remaining ? untilExpiry : remaining;
}
