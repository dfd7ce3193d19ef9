// The server side of signing out in a browser: revoke the session captured at sign-out on its own,
// and keep it for "Retry server sign-out" until the server confirms it.
//
// The caller runs the common sign-out steps first (clear the payment-link registry, snapshot and
// retire the storage, raise the counters, make the new client): `keepForRevocation` comes before the
// tab's stored session is removed, with the configuration of the replaced client (null when there
// was no client or no app info) and the captured session (null when none was stored); then
// `signOutInBrowser` revokes what it kept.
import type { BackendConfig } from "./backend-config";
import { revokeInIsolation } from "./isolated-revocation";
import type { QueuedRevocation, RevocationQueue } from "./revocation-queue";
import type { CapturedSession } from "./session-storage";
import type { Timers } from "./timers";

export interface RevocationTransport {
  fetch?: typeof fetch;
  timers?: Timers;
}

/** The revocation to run, kept in the queue's storage as under way; null when there is nothing to revoke. */
export function keepForRevocation(queue: RevocationQueue, configuration: BackendConfig | null, captured: CapturedSession | null): QueuedRevocation | null {
  if (configuration === null || captured === null) return null;
  const entry = { configuration, session: captured };
  queue.begin(entry);
  return entry;
}

// The pending notice shows while a result is false, so a sign-out answers for the tab's earlier
// unconfirmed ones too: it asks the service about each of them again rather than hide or keep
// showing one it cannot vouch for.

/**
 * True when the server ended the session, had none to end, or there was nothing to revoke, and
 * every earlier sign-out of the tab is now confirmed as well.
 */
export async function signOutInBrowser(queue: RevocationQueue, entry: QueuedRevocation | null, transport: RevocationTransport = {}): Promise<boolean> {
  if (entry !== null) queue.settle(entry, await revokeInIsolation({ ...entry, ...transport }));
  for (const earlier of queue.list()) {
    if (earlier !== entry) queue.settle(earlier, await revokeInIsolation({ ...earlier, ...transport }));
  }
  return queue.size === 0;
}

/** Revokes every queued session again in turn; true only when all of them are gone and none was queued meanwhile. */
export async function retrySignOutInBrowser(queue: RevocationQueue, transport: RevocationTransport = {}): Promise<boolean> {
  for (const entry of queue.list()) {
    queue.settle(entry, await revokeInIsolation({ ...entry, ...transport }));
  }
  return queue.size === 0;
}
