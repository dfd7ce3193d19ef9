// Types of security_status.mjs for the workspace's tests.
import type { StandInAccount } from "../tokens.mjs";

/** How recently the session verified a trusted factor. */
export function sessionFreshness(account: StandInAccount, sessionId: string): {
  fresh: boolean;
  freshUntil: number | null;
  freshSeconds: number;
  sessionFactor: string | null;
};
