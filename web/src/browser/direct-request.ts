// `api` in a browser: the backend action sent straight to the service with the session of the page's
// backend client. Every await is followed by a re-check, so a reply that arrives after a sign-out
// replaced the client (or, for the guarded actions, after the signed-in identity changed) is
// dropped as "obsolete_request" instead of reaching a view of the next sign-in.
import { CommandError, toCommandError } from "../bridge/reason-text";
import { EPOCH_GUARDED_ACTIONS, type Action } from "../client/actions";
import { isRecord } from "../client/records";
import type { AppInfo } from "../client/types";
import type { PaymentLinkRegistry } from "../money/payment-links";
import type { BackendClient } from "./backend-client";
import { abortAfter, actionTimeoutMs } from "./request-timeouts";

export const CONNECT_FOR_ACTION = "Connect a Supabase project to use this action.";
export const SIGN_IN_TO_CONTINUE = "Sign in to continue.";
export const REQUEST_FAILED = "Request failed.";
export const SERVICE_UNREACHABLE = "Could not reach the service. Check your connection and retry.";
/** A request that timed out, broke off while its body was read, or answered something other than JSON. */
export const NOT_COMPLETED = "The operation could not be completed.";

const ENDS_PAYMENT_LINKS = new Set(["account_suspended", "account_closure_requested"]);

export interface DirectRequestInputs {
  client(): BackendClient | null;
  appInfo(): AppInfo | null;
  clientGeneration(): number;
  signInEpoch(): number;
  registry: Pick<PaymentLinkRegistry, "generation" | "clear" | "issue">;
  fetch: typeof fetch;
  /** The step-up and policy handlers, told which user the reply was for. */
  stepUp(action: string, userId: string): void;
  policy(action: string, userId: string): void;
}

interface Answer {
  status: number;
  /** The parsed body; undefined when it is not JSON. */
  reply: unknown;
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export async function directRequest(
  inputs: DirectRequestInputs,
  action: Action,
  payload: Readonly<Record<string, unknown>>,
): Promise<unknown> {
  const generation = inputs.clientGeneration();
  const epoch = inputs.signInEpoch();
  const guarded = EPOCH_GUARDED_ACTIONS.has(action);
  const client = inputs.client();
  const info = inputs.appInfo();
  if (client === null || info === null) throw new CommandError(CONNECT_FOR_ACTION);

  const moved = () => inputs.clientGeneration() !== generation || (guarded && inputs.signInEpoch() !== epoch);
  const current = async <T>(step: Promise<T>): Promise<T> => {
    let value: T;
    try {
      value = await step;
    } catch (reason) {
      if (moved()) throw new CommandError("obsolete_request");
      throw reason;
    }
    if (moved()) throw new CommandError("obsolete_request");
    return value;
  };

  const { data, error } = await current(client.auth.getSession());
  if (error) throw toCommandError(error);
  const session = data.session;
  if (session === null) throw new CommandError(SIGN_IN_TO_CONTINUE);
  const userId = session.user.id;
  const linkGeneration = inputs.registry.generation;

  const { status, reply } = await send(inputs.fetch, info, session.access_token, action, payload, current);
  const failure = isRecord(reply) && typeof reply.error === "string" && reply.error !== "" ? reply.error : null;

  if (inputs.registry.generation === linkGeneration && (status === 401 || (failure !== null && ENDS_PAYMENT_LINKS.has(failure)))) {
    inputs.registry.clear();
  }
  if (status === 401) throw new CommandError("invalid_session");
  if (status === 403 && failure === "mfa_required") {
    inputs.stepUp(action, userId);
    throw new CommandError("mfa_required");
  }
  if (status === 403 && failure === "policy_required") {
    if (inputs.clientGeneration() === generation && inputs.signInEpoch() === epoch) inputs.policy(action, userId);
    throw new CommandError("policy_required");
  }
  if (status < 200 || status > 299) throw new CommandError(failure ?? REQUEST_FAILED);
  if (reply === undefined) throw new CommandError(NOT_COMPLETED);

  if (action === "checkout" || action === "payout_onboard") {
    const url = isRecord(reply) && typeof reply.url === "string" ? reply.url : "";
    inputs.registry.issue(action, url, linkGeneration);
  }
  return reply;
}

/** POSTs the action and reads the whole body within the action's time-out. */
async function send(
  fetchImpl: typeof fetch,
  info: AppInfo,
  accessToken: string,
  action: Action,
  payload: Readonly<Record<string, unknown>>,
  current: <T>(step: Promise<T>) => Promise<T>,
): Promise<Answer> {
  const deadline = abortAfter(actionTimeoutMs(action));
  try {
    let response: Response;
    try {
      response = await current(
        fetchImpl(`${info.supabase_url}/functions/v1/api`, {
          method: "POST",
          headers: { apikey: info.supabase_key, Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json" },
          body: JSON.stringify({ action, payload }),
          signal: deadline.signal,
        }),
      );
    } catch (reason) {
      if (reason instanceof CommandError) throw reason;
      throw new CommandError(deadline.signal.aborted ? NOT_COMPLETED : SERVICE_UNREACHABLE);
    }
    let text: string;
    try {
      text = await current(response.text());
    } catch (reason) {
      if (reason instanceof CommandError) throw reason;
      throw new CommandError(NOT_COMPLETED);
    }
    return { status: response.status, reply: parsed(text) };
  } finally {
    deadline.cancel();
  }
}
