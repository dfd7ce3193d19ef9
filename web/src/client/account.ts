// The account summary ("me", or "account_access" for a paused account), checked for the fields
// the shell relies on before anything reads it. Every other field stays unknown: the views read
// them through their own readers (money/account-money.ts, views/overview/account-fields.ts).
import { CommandError, toCommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export interface AccountSummary {
  user_id: string;
  environment: "test" | "live";
  restricted: boolean;
  /** The time of a deletion request; null without one (or when it is no text). */
  closure_requested_at: string | null;
  [field: string]: unknown;
}

export const UNREADABLE_ACCOUNT = "The account details could not be read. Retry in a moment.";

export function readAccountSummary(reply: unknown): AccountSummary {
  if (
    !isRecord(reply) ||
    typeof reply.user_id !== "string" ||
    reply.user_id === "" ||
    (reply.environment !== "test" && reply.environment !== "live") ||
    typeof reply.restricted !== "boolean"
  ) {
    throw new CommandError(UNREADABLE_ACCOUNT);
  }
  const closure = reply.closure_requested_at;
  return { ...reply, closure_requested_at: typeof closure === "string" && closure !== "" ? closure : null } as AccountSummary;
}

/** "me"; a paused account answers "account_suspended" there and is read through "account_access". */
export async function loadAccountSummary(): Promise<AccountSummary> {
  try {
    return readAccountSummary(await api("me"));
  } catch (reason) {
    if (toCommandError(reason).message !== "account_suspended") throw reason;
    return readAccountSummary(await api("account_access"));
  }
}
