// The setup preferences, the saved discoveries and the community features of each account:
// "growth_profile" and "growth_profile_update" ({role, interest_category_ids,
// onboarding_completed_version, onboarding_dismissed}, at most 20 interests, as the hosted
// service keeps them), "growth_discovery" ({items}), and the community status of
// "growth_account_status", "growth_account_update", "growth_referral_link" and
// "growth_referral_accept"; "growth_account_visit" checks its device id. POST
// /__control/growth {user_id, profile?, discoveries?} sets an account's profile fields and
// saved discoveries.
import { randomUUID } from 'node:crypto';
import { ActionError } from './action_error.mjs';

const kMaxInterests = 20;
const kRoles = new Set([null, 'recipient', 'advertiser']);

const profiles = new Map(); // user id -> profile
const discoveries = new Map(); // user id -> [{placement_id, campaign_id, headline, category_label, matches_interest}]
const communities = new Map(); // user id -> {measurement_consent, source, referral_code, accepted_code}
const referralOwners = new Map(); // referral code -> user id

const newProfile = () => ({ role: null, interest_category_ids: [], onboarding_completed_version: 0,
  onboarding_dismissed: false });

function profileOf(userId) {
  if (!profiles.has(userId)) profiles.set(userId, newProfile());
  return profiles.get(userId);
}

function communityOf(userId) {
  if (!communities.has(userId)) {
    communities.set(userId, { measurement_consent: false, source: null, referral_code: null,
      accepted_code: null });
  }
  return communities.get(userId);
}

// Null when the patch is acceptable, else what is wrong with it.
function patchProblem(patch) {
  if (patch === null || typeof patch !== 'object' || Array.isArray(patch)) return 'a patch object';
  const { role, interest_category_ids: ids, onboarding_completed_version: version,
    onboarding_dismissed: dismissed } = patch;
  if ('role' in patch && !kRoles.has(role)) return 'role';
  if (ids !== undefined && !(Array.isArray(ids) && ids.length <= kMaxInterests &&
    ids.every((id) => typeof id === 'string') && new Set(ids).size === ids.length)) {
    return 'interest_category_ids';
  }
  if (version !== undefined && !(Number.isSafeInteger(version) && version >= 0)) {
    return 'onboarding_completed_version';
  }
  if (dismissed !== undefined && typeof dismissed !== 'boolean') return 'onboarding_dismissed';
  return null;
}

function applyPatch(profile, patch) {
  for (const key of Object.keys(newProfile())) {
    if (key in patch) profile[key] = Array.isArray(patch[key]) ? [...patch[key]] : patch[key];
  }
}

function publicProfile(userId) {
  const profile = profileOf(userId);
  return { ...profile, interest_category_ids: [...profile.interest_category_ids] };
}

function communityStatus(userId) {
  const mine = communityOf(userId);
  const invited = [...communities.values()].filter((other) => other.accepted_code !== null &&
    other.accepted_code === mine.referral_code);
  return {
    measurement_consent: mine.measurement_consent,
    referral_accepted: mine.accepted_code !== null,
    rewards_enabled: false,
    referral_code: mine.referral_code,
    invited_accounts: invited.length,
    qualified_accounts: 0,
  };
}

// {user_id, profile?, discoveries?}: gives the account's profile and discoveries as they now are.
export function scriptGrowth({ user_id, profile, discoveries: items } = {}) {
  if (typeof user_id !== 'string' || user_id === '') throw new Error('"user_id" is required');
  if (profile !== undefined) {
    const problem = patchProblem(profile);
    if (problem) throw new Error(`"profile": ${problem}`);
    applyPatch(profileOf(user_id), profile);
  }
  if (items !== undefined) {
    if (!Array.isArray(items)) throw new Error('"discoveries" must be a list');
    discoveries.set(user_id, items.map((item) => ({ ...item })));
  }
  return { profile: publicProfile(user_id), discoveries: discoveries.get(user_id) ?? [] };
}

export function resetGrowth() {
  profiles.clear();
  discoveries.clear();
  communities.clear();
  referralOwners.clear();
}

export const growthActions = {
  growth_profile: ({ account }) => publicProfile(account.id),
  growth_profile_update: ({ account, payload }) => {
    if (patchProblem(payload)) throw new ActionError(400, 'invalid_request');
    applyPatch(profileOf(account.id), payload);
    return publicProfile(account.id);
  },
  // Saved offers in the chosen categories first.
  growth_discovery: ({ account }) => {
    const items = discoveries.get(account.id) ?? [];
    return { items: [...items].sort((a, b) => Number(b.matches_interest) - Number(a.matches_interest)) };
  },
  growth_account_status: ({ account }) => communityStatus(account.id),
  growth_account_update: ({ account, payload }) => {
    if (typeof payload?.measurement_consent !== 'boolean' || typeof payload?.source !== 'string') {
      throw new ActionError(400, 'invalid_request');
    }
    const mine = communityOf(account.id);
    mine.measurement_consent = payload.measurement_consent;
    // Turning consent off removes what was measured.
    mine.source = payload.measurement_consent ? payload.source : null;
    return communityStatus(account.id);
  },
  growth_account_visit: ({ account, payload }) => {
    if (typeof payload?.device_id !== 'string' || payload.device_id === '') {
      throw new ActionError(400, 'invalid_request');
    }
    return {};
  },
  growth_referral_link: ({ account }) => {
    const mine = communityOf(account.id);
    if (mine.referral_code === null) {
      mine.referral_code = randomUUID();
      referralOwners.set(mine.referral_code, account.id);
    }
    return communityStatus(account.id);
  },
  growth_referral_accept: ({ account, payload }) => {
    const code = typeof payload?.code === 'string' ? payload.code.toLowerCase() : '';
    const inviter = referralOwners.get(code);
    if (!inviter || inviter === account.id) throw new ActionError(400, 'referral_invalid');
    const mine = communityOf(account.id);
    if (mine.accepted_code !== null) throw new ActionError(409, 'referral_already_accepted');
    mine.accepted_code = code;
    return communityStatus(account.id);
  },
};
