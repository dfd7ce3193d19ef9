// The account summary ("me", or "account_access" for a paused account), checked for the fields
// the shell relies on before anything reads it.
import { CommandError, toCommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export interface AccountSummary {
  user_id: string;
  environment: "test" | "live";
  restricted: boolean;
  closure_requested_at: string | null;
  payout_account?: { country?: string } | null;
  payout_setup?: { country?: string } | null;
  payments?: { countries?: string[] } | null;
  settings?: { campaign_review_required?: boolean } | null;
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
  return { closure_requested_at: null, ...reply } as AccountSummary;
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
