// `api`: the one way the pages send a backend action.
import { invoke } from "../bridge/bridge";
import { CommandError, toCommandError } from "../bridge/reason-text";
import { getClientGeneration, getSignInEpoch } from "./generations";
import { requestPolicyReview, requestStepUp } from "./prompt-handlers";

/** Actions whose reply is dropped as "obsolete_request" when the sign-in epoch moved meanwhile. */
export const EPOCH_GUARDED_ACTIONS: ReadonlySet<string> = new Set([
  "security_status",
  "sessions_page",
  "sign_out_others",
  "policy_status",
  "policy_accept",
  "mfa_trust_status",
  "mfa_trust_begin",
  "mfa_trust_bind",
  "mfa_trust_commit",
  "mfa_trust_cancel",
  "promo_status",
  "promo_claim",
  "create_campaign",
  "edit_campaign",
  "growth_advertiser_status",
  "campaign_continue_paid",
  "campaign_outcomes",
  "growth_account_status",
  "growth_account_update",
  "growth_account_visit",
  "growth_referral_link",
  "growth_referral_accept",
  "growth_profile",
  "growth_profile_update",
  "growth_discovery",
  "upload_asset",
]);

export async function api<T = unknown>(action: string, payload: unknown = {}): Promise<T> {
  const epoch = getSignInEpoch();
  const generation = getClientGeneration();
  const guarded = EPOCH_GUARDED_ACTIONS.has(action);
  const obsolete = () => guarded && getSignInEpoch() !== epoch;
  try {
    const reply = await invoke<T>("api_call", { action, payload });
    if (obsolete()) throw new CommandError("obsolete_request");
    return reply;
  } catch (reason) {
    const error = toCommandError(reason);
    if (error.message === "mfa_required" && getClientGeneration() === generation) {
      requestStepUp(action);
    } else if (
      error.message === "policy_required" &&
      getClientGeneration() === generation &&
      getSignInEpoch() === epoch
    ) {
      requestPolicyReview(action);
    }
    throw obsolete() ? new CommandError("obsolete_request") : error;
  }
}
