// `api`: the one way the pages send a backend action. The reply is `unknown` on purpose: each
// area's client module checks the replies of its own actions before a view sees them.
import { CommandError, toCommandError } from "../bridge/reason-text";
import { EPOCH_GUARDED_ACTIONS, type Action } from "./actions";
import { operations } from "./operations";
import { requestPolicyReview, requestStepUp } from "./prompt-handlers";
import { getClientGeneration, getSignInEpoch } from "./state";

export async function api(action: Action, payload: Readonly<Record<string, unknown>> = {}): Promise<unknown> {
  const epoch = getSignInEpoch();
  const generation = getClientGeneration();
  const guarded = EPOCH_GUARDED_ACTIONS.has(action);
  const obsolete = () => guarded && getSignInEpoch() !== epoch;
  try {
    const reply = await operations.apiCall(action, payload);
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
