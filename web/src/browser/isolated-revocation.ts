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
  // The client posts its session events on a channel named after its storage key, which every tab of
  // the origin can open: a key of this call's own keeps the captured tokens from every other listener,
  // the page's current client and other revocations included.
  const sessionKey = `${sessionKeyFor(configuration.url)}-revocation-${crypto.randomUUID()}`;
  const store = new RevocationStore(sessionKey);
  const requests = revocationRequests({ origin: configuration.url, refreshToken: session.refreshToken, identity }, send);
  const client = createClient(configuration.url, configuration.key, {
    auth: { storage: store, storageKey: sessionKey, persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, flowType: "pkce" },
    global: { fetch: requests.fetch },
  });

  const install = async () => {
    const installed = await client.auth.setSession({ access_token: session.accessToken, refresh_token: session.refreshToken });
    // By the service's clock the access token has expired while this page's clock says it has not:
    // the refresh grant of the captured session gives one the service takes.
    if (installed.error && requests.bearerRefused && !requests.sessionGone) return client.auth.refreshSession({ refresh_token: session.refreshToken });
    return installed;
  };

  const revoke = async (): Promise<boolean> => {
    const installed = await install();
    // A session the service no longer has is as signed out as one it ends now.
    if (requests.sessionGone) return true;
    const current = installed.data.session;
    if (installed.error || !current || !sameIdentity(identityOf(current.access_token), identity)) return false;
    const { error } = await client.auth.signOut({ scope: "local" });
    const outcome = requests.logout;
    return requests.sessionGone || (!error && outcome === "ok");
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
    await client.auth.dispose().catch(() => undefined);
  }
  return revoked;
}
