// Support requests, the account deletion request and its cancellation.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export interface SupportRequest {
  id: string;
  subject: string;
  message: string;
  state: string;
  created_at: string;
  response: string | null;
}

export type RequestCategory = "general" | "payment";

export const REQUEST_CATEGORIES: readonly (readonly [RequestCategory, string])[] = [
  ["general", "App or account help"],
  ["payment", "Payment or payout help"],
];

const STATE_LABELS: Readonly<Record<string, string>> = { open: "Received", in_review: "In review", resolved: "Resolved" };

/** A request's state as shown; states without a label are shown as they came. */
export const stateLabel = (state: string) => (Object.hasOwn(STATE_LABELS, state) ? STATE_LABELS[state] : state);

const text = (value: unknown) => (typeof value === "string" ? value : "");

export function readSupportRequest(item: Record<string, unknown>): SupportRequest {
  return {
    id: text(item.id),
    subject: text(item.subject),
    message: text(item.message),
    state: text(item.state),
    created_at: text(item.created_at),
    response: typeof item.response === "string" && item.response !== "" ? item.response : null,
  };
}

export interface NewRequest {
  idempotency_key: string;
  category: RequestCategory | "deletion";
  subject: string;
  message: string;
}

/** Sends a request and answers its id. */
export async function createSupportRequest(request: NewRequest): Promise<string> {
  const reply = await api("support_create", { ...request });
  if (!isRecord(reply) || typeof reply.id !== "string") throw new CommandError("The request could not be read. Retry in a moment.");
  return reply.id;
}

export const DELETION_SUBJECT = "Account deletion request";
export const DELETION_MESSAGE =
  "Please process my account deletion request and explain any outstanding balances and required financial record retention.";

export const requestDeletion = (idempotencyKey: string) =>
  createSupportRequest({ idempotency_key: idempotencyKey, category: "deletion", subject: DELETION_SUBJECT, message: DELETION_MESSAGE });

export const cancelDeletion = () => api("support_cancel_deletion");
