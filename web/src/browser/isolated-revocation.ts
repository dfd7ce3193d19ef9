// Ends one captured session on the server through a throw-away backend client that can reach nothing
// but that session's refresh, user read and local logout, so a sign-out can never touch the session
// that replaced it.
//
// The caller passes: the backend configuration the session belongs to (checked URL origin and key),
// the captured session (its tokens are replaced in place by rotated ones when the revocation fails,
// so a retry uses the newest refresh token), and optionally the fetch and timers to use.
import { createClient } from "@supabase/supabase-js";
import type { BackendConfig } from "./backend-config";
import { revocationRequests } from "./revocation-requests";
import { RevocationStore } from "./revocation-store";
import { sessionKeyFor, type CapturedSession } from "./session-storage";
import { pageTimers, type Timers } from "./timers";
import { identityOf, sameIdentity } from "./token-claims";

export const REVOCATION_TIMEOUT_MS = 15_000;
export const REVOCATION_TIMED_OUT = "revocation timed out";

export interface RevocationSetting {
  configuration: BackendConfig;
  session: CapturedSession;
  fetch?: typeof fetch;
  timers?: Timers;
}

/** True when the server ended the session or no longer had it; false on anything else, never throws. */
export async function revokeInIsolation({ configuration, session, fetch: send = fetch, timers = pageTimers }: RevocationSetting): Promise<boolean> {
  const identity = identityOf(session.accessToken);
  // A key of its own keeps the throw-away client off the tab's channel for session events, so the page's
  // current client never hears this client sign in or out.
  const sessionKey = `${sessionKeyFor(configuration.url)}-revocation`;
  const store = new RevocationStore(sessionKey);
  const requests = revocationRequests({ origin: configuration.url, refreshToken: session.refreshToken, identity }, send);

  const revoke = async (): Promise<boolean> => {
    const client = createClient(configuration.url, configuration.key, {
      auth: { storage: store, storageKey: sessionKey, persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, flowType: "pkce" },
      global: { fetch: requests.fetch },
    });
    const installed = await client.auth.setSession({ access_token: session.accessToken, refresh_token: session.refreshToken });
    const current = installed.data.session;
    if (installed.error || !current || !sameIdentity(identityOf(current.access_token), identity)) return false;
    const { error } = await client.auth.signOut({ scope: "local" });
    const outcome = requests.logout;
    return !error && (outcome === "ok" || outcome === "absent");
  };

  let timer: unknown;
  const timedOut = new Promise<never>((_, reject) => {
    timer = timers.setTimeout(() => reject(new Error(REVOCATION_TIMED_OUT)), REVOCATION_TIMEOUT_MS);
  });
  let revoked = false;
  try {
    revoked = await Promise.race([revoke(), timedOut]);
  } catch {
    revoked = false;
  } finally {
    if (!revoked) store.adoptRotatedTokens(session);
    timers.clearTimeout(timer);
    requests.close();
    store.seal();
  }
  return revoked;
}
