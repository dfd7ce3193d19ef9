// The strict reading of the backend's security status and factor-trust record. Anything that
// breaks a rule makes the whole reply unusable ("mfa_trust_status_invalid"), so that sensitive
// actions stay locked rather than acting on a half-understood state.
import { CommandError } from "../bridge/reason-text";
import { isRecord } from "../client/records";

export const STATUS_INVALID = "mfa_trust_status_invalid";

export type TrustSource = "first_setup" | "backup" | "migration";
export type SetupMode = "first_setup" | "backup";
export type Bootstrap = "eligible" | "consumed" | "migration_required" | "ineligible";
export type RecoveryReason = "all_trust_lost" | "incarnation_replaced";

export interface TrustedFactor {
  factor_id: string;
  trusted_at: string;
  source: TrustSource;
}

export type PendingTrust =
  | { state: "awaiting_provider"; authorization_id: string; mode: SetupMode; expires_at: string }
  | { state: "bound"; authorization_id: string; mode: SetupMode; factor_id: string; expires_at: string }
  | { state: "committed"; authorization_id: string; mode: SetupMode; factor_id: string; trusted_at: string; source: SetupMode }
  | { state: "cancelled"; authorization_id: string; cancelled_at: string }
  | { state: "expired"; authorization_id: string; expired_at: string };

export interface FactorTrust {
  session_factor_trusted: boolean;
  provider_enrolled: boolean;
  trusted_factors: TrustedFactor[];
  bootstrap: Bootstrap;
  recovery: { reason: RecoveryReason } | null;
  pending: PendingTrust | null;
  primary_methods: string[];
}

export interface SecurityStatus {
  enforced: boolean;
  enrolled: boolean;
  fresh: boolean;
  fresh_seconds: number;
  fresh_until: number | null;
  factor_trust: FactorTrust;
}

const LOWER_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const TRUST_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.\d{6}Z$/;
const MODES: readonly string[] = ["first_setup", "backup"];
const SOURCES: readonly string[] = ["first_setup", "backup", "migration"];
const BOOTSTRAPS: readonly string[] = ["eligible", "consumed", "migration_required", "ineligible"];
const RECOVERIES: readonly string[] = ["all_trust_lost", "incarnation_replaced"];

function invalid(): never {
  throw new CommandError(STATUS_INVALID);
}

function check(condition: boolean): asserts condition {
  if (!condition) invalid();
}

export function isLowerUuid(value: unknown): value is string {
  return typeof value === "string" && LOWER_UUID.test(value);
}

/** A real calendar time written with exactly six fraction digits and "Z". */
export function isTrustTime(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const parts = TRUST_TIME.exec(value);
  if (!parts) return false;
  const [year, month, day, hour, minute, second] = parts.slice(1).map(Number);
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  const daysInMonth = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= daysInMonth && !Number.isNaN(Date.parse(value));
}

const isBool = (value: unknown): value is boolean => typeof value === "boolean";
const oneOf = (value: unknown, allowed: readonly string[]): boolean => typeof value === "string" && allowed.includes(value);

function readPending(value: unknown): PendingTrust | null {
  if (value === null) return null;
  check(isRecord(value) && isLowerUuid(value.authorization_id));
  const modeOk = () => oneOf(value.mode, MODES);
  switch (value.state) {
    case "awaiting_provider":
      check(modeOk() && isTrustTime(value.expires_at));
      break;
    case "bound":
      check(modeOk() && isLowerUuid(value.factor_id) && isTrustTime(value.expires_at));
      break;
    case "committed":
      check(modeOk() && isLowerUuid(value.factor_id) && isTrustTime(value.trusted_at) && value.source === value.mode);
      break;
    case "cancelled":
      check(isTrustTime(value.cancelled_at));
      break;
    case "expired":
      check(isTrustTime(value.expired_at));
      break;
    default:
      invalid();
  }
  return value as unknown as PendingTrust;
}

const PRIMARY_METHOD_SETS: readonly (readonly string[])[] = [["oauth"], ["oauth", "password"]];

function readPrimaryMethods(value: unknown): string[] {
  check(Array.isArray(value));
  check(PRIMARY_METHOD_SETS.some((allowed) => allowed.length === value.length && allowed.every((method, i) => value[i] === method)));
  return value as string[];
}

/** The factor-trust record, checked with its consistency rules. */
export function readFactorTrust(value: unknown): FactorTrust {
  check(isRecord(value));
  const { session_factor_trusted, provider_enrolled, trusted_factors, bootstrap, recovery } = value;
  check(isBool(session_factor_trusted) && isBool(provider_enrolled));
  check(Array.isArray(trusted_factors) && trusted_factors.length <= 3);
  const seen = new Set<string>();
  for (const factor of trusted_factors) {
    check(isRecord(factor) && isLowerUuid(factor.factor_id) && !seen.has(factor.factor_id));
    check(isTrustTime(factor.trusted_at) && oneOf(factor.source, SOURCES));
    seen.add(factor.factor_id);
  }
  check(oneOf(bootstrap, BOOTSTRAPS));
  check(recovery === null || (isRecord(recovery) && oneOf(recovery.reason, RECOVERIES)));
  const pending = readPending(value.pending);
  const primary_methods = readPrimaryMethods(value.primary_methods);
  const trusted = trusted_factors.length;
  const reason = recovery === null ? null : (recovery as { reason: RecoveryReason }).reason;
  if (bootstrap === "eligible") check(trusted === 0 && reason === null && !provider_enrolled);
  if (!provider_enrolled) check(trusted === 0 && !session_factor_trusted);
  if (reason === "all_trust_lost") check(bootstrap === "consumed" && trusted === 0);
  if (reason === "incarnation_replaced") check(bootstrap === "consumed" || bootstrap === "migration_required");
  if (session_factor_trusted) check(trusted > 0);
  return {
    session_factor_trusted,
    provider_enrolled,
    trusted_factors: trusted_factors.map((factor) => ({ ...(factor as unknown as TrustedFactor) })),
    bootstrap: bootstrap as Bootstrap,
    recovery: reason === null ? null : { reason },
    pending,
    primary_methods,
  };
}

/** The security status, checked against the clock (`nowMs`). */
export function readSecurityStatus(value: unknown, nowMs: number): SecurityStatus {
  check(isRecord(value));
  const { enforced, enrolled, fresh, fresh_seconds, fresh_until } = value;
  check(isBool(enforced) && isBool(enrolled) && isBool(fresh));
  check(Number.isSafeInteger(fresh_seconds) && (fresh_seconds as number) >= 60 && (fresh_seconds as number) <= 7200);
  const now = Math.floor(nowMs / 1000);
  if (fresh) {
    check(enrolled && Number.isSafeInteger(fresh_until));
    check(now < (fresh_until as number) && (fresh_until as number) <= now + (fresh_seconds as number));
  } else {
    check(fresh_until === null);
  }
  const factor_trust = readFactorTrust(value.factor_trust);
  check(factor_trust.provider_enrolled === enrolled);
  if (fresh) check(factor_trust.session_factor_trusted);
  return {
    enforced,
    enrolled,
    fresh,
    fresh_seconds: fresh_seconds as number,
    fresh_until: fresh ? (fresh_until as number) : null,
    factor_trust,
  };
}

/** Fresh for sensitive actions right now. */
export function isFresh(status: SecurityStatus, nowMs: number): boolean {
  return status.fresh && status.factor_trust.session_factor_trusted && status.fresh_until !== null && status.fresh_until * 1000 > nowMs;
}
