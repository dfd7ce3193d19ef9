// The community status (measurement consent, invitations and their counts), checked before a view
// reads it.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export interface CommunityStatus {
  measurement_consent: boolean;
  referral_accepted: boolean;
  rewards_enabled: false;
  referral_code: string | null;
  invited_accounts: number;
  qualified_accounts: number;
}

export const INVALID_COMMUNITY = "Invalid community response.";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** A UUID of versions 1 to 8 with the standard variant, in any letter case. */
export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}

const isCount = (value: unknown) => Number.isSafeInteger(value) && (value as number) >= 0;

export function readCommunityStatus(reply: unknown): CommunityStatus {
  if (
    !isRecord(reply) ||
    typeof reply.measurement_consent !== "boolean" ||
    typeof reply.referral_accepted !== "boolean" ||
    reply.rewards_enabled !== false ||
    !(reply.referral_code === null || isUuid(reply.referral_code)) ||
    !isCount(reply.invited_accounts) ||
    !isCount(reply.qualified_accounts)
  ) {
    throw new CommandError(INVALID_COMMUNITY);
  }
  return {
    measurement_consent: reply.measurement_consent,
    referral_accepted: reply.referral_accepted,
    rewards_enabled: false,
    referral_code: reply.referral_code,
    invited_accounts: reply.invited_accounts as number,
    qualified_accounts: reply.qualified_accounts as number,
  };
}

export async function loadCommunityStatus(): Promise<CommunityStatus> {
  return readCommunityStatus(await api("growth_account_status"));
}

export async function updateMeasurement(measurementConsent: boolean, source: string): Promise<CommunityStatus> {
  return readCommunityStatus(await api("growth_account_update", { measurement_consent: measurementConsent, source }));
}

export async function createReferralLink(): Promise<CommunityStatus> {
  return readCommunityStatus(await api("growth_referral_link"));
}

export async function acceptReferral(code: string): Promise<CommunityStatus> {
  return readCommunityStatus(await api("growth_referral_accept", { code }));
}

export function reportVisit(deviceId: string): Promise<unknown> {
  return api("growth_account_visit", { device_id: deviceId });
}
