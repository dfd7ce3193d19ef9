// The setup preferences (starting goal, interests, onboarding state) and the saved discoveries,
// checked before a view reads them.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord, textField } from "./records";

export type GrowthRole = "recipient" | "advertiser";

export interface GrowthProfile {
  role: GrowthRole | null;
  interest_category_ids: string[];
  onboarding_completed_version: number;
  onboarding_dismissed: boolean;
}

export const MAX_INTERESTS = 20;
export const PROFILE_UNAVAILABLE = "Setup preferences are unavailable.";

export function readGrowthProfile(reply: unknown): GrowthProfile {
  if (
    !isRecord(reply) ||
    !(reply.role === null || reply.role === "recipient" || reply.role === "advertiser") ||
    !Array.isArray(reply.interest_category_ids) ||
    reply.interest_category_ids.length > MAX_INTERESTS ||
    !reply.interest_category_ids.every((id) => typeof id === "string") ||
    !Number.isSafeInteger(reply.onboarding_completed_version) ||
    (reply.onboarding_completed_version as number) < 0 ||
    typeof reply.onboarding_dismissed !== "boolean"
  ) {
    throw new CommandError(PROFILE_UNAVAILABLE);
  }
  return {
    role: reply.role,
    interest_category_ids: [...reply.interest_category_ids],
    onboarding_completed_version: reply.onboarding_completed_version as number,
    onboarding_dismissed: reply.onboarding_dismissed,
  };
}

export async function loadGrowthProfile(): Promise<GrowthProfile> {
  return readGrowthProfile(await api("growth_profile"));
}

export async function updateGrowthProfile(patch: Partial<GrowthProfile>): Promise<GrowthProfile> {
  return readGrowthProfile(await api("growth_profile_update", patch));
}

export interface Discovery {
  placement_id: string;
  campaign_id: string;
  headline: string;
  category_label: string;
  matches_interest: boolean;
}

/** A saved discovery, its texts "" when of another type; null without a placement to open. */
function readDiscovery(item: Record<string, unknown>): Discovery | null {
  const placement = textField(item.placement_id);
  if (placement === undefined || placement === "") return null;
  return {
    placement_id: placement,
    campaign_id: textField(item.campaign_id) ?? "",
    headline: textField(item.headline) ?? "",
    category_label: textField(item.category_label) ?? "",
    matches_interest: item.matches_interest === true,
  };
}

/** The saved discoveries, or null when the reply's `items` is not a list. */
export async function loadDiscoveries(): Promise<Discovery[] | null> {
  const reply = await api("growth_discovery");
  if (!isRecord(reply) || !Array.isArray(reply.items)) return null;
  return reply.items
    .filter(isRecord)
    .map(readDiscovery)
    .filter((item) => item !== null);
}
