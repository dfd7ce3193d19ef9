// Finishes a Google sign-in when the tab comes back on "/auth/callback".
import type { KeyValueStore } from "./session-storage";
import { takePendingSignIn } from "./pending-sign-in";

export const CALLBACK_PATH = "/auth/callback";
export const SIGN_IN_EXPIRED = "Google sign-in expired or started in another tab. Please try again.";
export const SIGN_IN_CANCELLED = "Google sign-in was cancelled. Please try again.";
export const SIGN_IN_INVALID_CODE = "Google sign-in did not return a valid code. Please try again.";
export const SIGN_IN_NOT_COMPLETED = "Google sign-in could not be completed. Please try again.";
export const SIGN_IN_NO_SESSION = "Google sign-in did not return a session. Please try again.";

const MAX_CODE_LENGTH = 2048;

export interface RedirectCompletion {
  storage: KeyValueStore;
  /** The page address as it arrived. */
  location: { pathname: string; search: string };
  /** Replaces the address without a navigation, so the code never stays in history. */
  replaceAddress(path: string): void;
  now(): number;
  exchange(code: string, flowId: string | null): Promise<{ session: unknown; error: unknown }>;
}

function singleCode(query: URLSearchParams): string {
  const codes = query.getAll("code");
  if (codes.length !== 1 || codes[0] === "" || codes[0].length > MAX_CODE_LENGTH) throw new Error(SIGN_IN_INVALID_CODE);
  return codes[0];
}

/** Nothing to do outside the callback path; otherwise resolves once signed in, or throws the person-facing text. */
export async function completeRedirectSignIn(page: RedirectCompletion): Promise<void> {
  if (page.location.pathname !== CALLBACK_PATH) return;
  const query = new URLSearchParams(page.location.search);
  const pending = takePendingSignIn(page.storage, page.now());
  page.replaceAddress("/");
  if (pending === null) throw new Error(SIGN_IN_EXPIRED);
  if (query.has("error") || query.has("error_code")) throw new Error(SIGN_IN_CANCELLED);
  const code = singleCode(query);
  let reply: { session: unknown; error: unknown };
  try {
    reply = await page.exchange(code, pending.flowId);
  } catch {
    throw new Error(SIGN_IN_NOT_COMPLETED);
  }
  if (reply.error) throw new Error(SIGN_IN_NOT_COMPLETED);
  if (!reply.session) throw new Error(SIGN_IN_NO_SESSION);
}
