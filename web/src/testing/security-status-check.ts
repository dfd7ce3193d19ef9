// The native side's check of the security status before it removes a verified factor
// (desktop/account/factors/security_status.cpp): fresh, enrolled, within the freshness window,
// and the factor trust settled.
import { isObject, parseUuid } from "./native-requests";

const kTrustTime = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z$/;

function isTrustTime(value: unknown): boolean {
  if (typeof value !== "string" || !kTrustTime.test(value)) return false;
  const parsed = new Date(`${value.slice(0, 19)}Z`);
  return !Number.isNaN(parsed.getTime()) && parsed.toISOString().slice(0, 19) === value.slice(0, 19);
}

const isWhole = (value: unknown): value is number => typeof value === "number" && Number.isSafeInteger(value) && value >= 0;

function freshWindowOk(status: Record<string, unknown>, now: number): boolean {
  const { fresh_seconds: seconds, fresh_until: until } = status;
  return isWhole(seconds) && seconds >= 60 && seconds <= 7200 && isWhole(until) && until > now && until <= now + seconds;
}

function trustedFactorsOk(factors: unknown): boolean {
  if (!Array.isArray(factors) || factors.length < 1 || factors.length > 3) return false;
  const seen = new Set<string>();
  return factors.every((factor) => {
    if (!isObject(factor) || typeof factor.factor_id !== "string") return false;
    const id = parseUuid(factor.factor_id);
    if (id === null || seen.has(id)) return false;
    seen.add(id);
    return isTrustTime(factor.trusted_at) && ["first_setup", "migration", "backup"].includes(factor.source as string);
  });
}

function factorTrustOk(trust: unknown): boolean {
  if (!isObject(trust)) return false;
  const methods = JSON.stringify(trust.primary_methods);
  return trust.session_factor_trusted === true && trust.provider_enrolled === true && "recovery" in trust && trust.recovery === null &&
    trustedFactorsOk(trust.trusted_factors) && ["migration_required", "ineligible", "consumed"].includes(trust.bootstrap as string) &&
    (methods === '["oauth"]' || methods === '["oauth","password"]');
}

/** `validate_security_status` at `now` (whole seconds). */
export function securityStatusAllowsRemoval(status: unknown, now: number): boolean {
  return isObject(status) && status.fresh === true && status.enrolled === true && freshWindowOk(status, now) && factorTrustOk(status.factor_trust);
}
