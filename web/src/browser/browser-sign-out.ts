// The server side of signing out in a browser: revoke the session captured at sign-out on its own,
// and keep it for "Retry server sign-out" when the server did not confirm it.
//
// The caller runs the common sign-out steps first (clear the payment-link registry, snapshot and
// retire the storage, raise the counters, make the new client) and then passes: the configuration
// of the replaced client (null when there was no client or no app info), the captured session (null
// when none was stored), the page's revocation queue, and optionally the fetch and timers to use.
import type { BackendConfig } from "./backend-config";
import { revokeInIsolation } from "./isolated-revocation";
import type { RevocationQueue } from "./revocation-queue";
import type { CapturedSession } from "./session-storage";
import type { Timers } from "./timers";

export interface RevocationTransport {
  fetch?: typeof fetch;
  timers?: Timers;
}

export interface BrowserSignOut extends RevocationTransport {
  configuration: BackendConfig | null;
  captured: CapturedSession | null;
  queue: RevocationQueue;
}

/** True when the server ended the session, had none to end, or there was nothing to revoke. */
export async function signOutInBrowser({ configuration, captured, queue, ...transport }: BrowserSignOut): Promise<boolean> {
  if (configuration === null || captured === null) return true;
  const revoked = await revokeInIsolation({ configuration, session: captured, ...transport });
  if (!revoked) queue.add({ configuration, session: captured });
  return revoked;
}

/** Revokes every queued session again in turn; true only when all of them are gone. */
export async function retrySignOutInBrowser(queue: RevocationQueue, transport: RevocationTransport = {}): Promise<boolean> {
  let allRevoked = true;
  for (const entry of queue.list()) {
    const revoked = await revokeInIsolation({ configuration: entry.configuration, session: entry.session, ...transport });
    if (revoked) queue.remove(entry);
    else allRevoked = false;
  }
  return allRevoked;
}
