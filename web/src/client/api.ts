// `api`: the one way the pages send a backend action. The reply is `unknown` on purpose: each
// area's client module checks the replies of its own actions before a view sees them.
import { CommandError, toCommandError } from "../bridge/reason-text";
import { EPOCH_GUARDED_ACTIONS, type Action } from "./actions";
import { browserMode, operations } from "./operations";
import { requestPolicyReview, requestStepUp } from "./prompt-handlers";
import { getClientGeneration, getSignInEpoch } from "./state";

// The application answers step-up and policy refusals as plain failures, routed here; a browser's
// direct request routes them itself, with the user the reply was for.
function routePrompt(action: Action, message: string, generation: number, epoch: number): void {
  if (browserMode || getClientGeneration() !== generation) return;
  if (message === "mfa_required") requestStepUp(action);
  else if (message === "policy_required" && getSignInEpoch() === epoch) requestPolicyReview(action);
}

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
    routePrompt(action, error.message, generation, epoch);
    throw obsolete() ? new CommandError("obsolete_request") : error;
  }
}
