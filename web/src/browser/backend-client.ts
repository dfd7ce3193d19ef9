// The backend client of browser mode. It keeps the session in the tab's session storage through the
// epoch adapter and refreshes its tokens itself; the address bar is never read for a session (the
// redirect sign-in is completed explicitly). Each new client moves the command client's counters
// and starts with an empty payment-link registry; the client's own sign-in and sign-out reports
// empty it again, unless the client was replaced meanwhile. The client also reports "SIGNED_IN"
// each time the tab becomes visible again, for the session it already had: that is no new
// sign-in, and a link prepared before the person looked at another tab stays usable.
//
// The client posts every report, session included, on a broadcast channel named after its storage
// key, which every tab of the origin can open. Each client therefore gets a storage key of its own
// (the session key and a random suffix) and so a channel nobody else listens to; the adapter still
// stores everything under the session key. Other tabs' sign-ins never reach this tab.
import { createClient, type SupabaseClient, type SupabaseClientOptions } from "@supabase/supabase-js";
import type { BackendConfig } from "./backend-config";
import type { EpochSessionStorage, KeyValueStore } from "./session-storage";
import { identityOf } from "./token-claims";

export type BackendClient = SupabaseClient;

export function backendClientOptions(storage: KeyValueStore, storageKey: string, fetchImpl?: typeof fetch): SupabaseClientOptions<"public"> {
  return {
    auth: { storage, storageKey, persistSession: true, autoRefreshToken: true, detectSessionInUrl: false, flowType: "pkce" },
    ...(fetchImpl ? { global: { fetch: fetchImpl } } : {}),
  };
}

export interface BackendClientInputs {
  config: BackendConfig;
  storage: EpochSessionStorage;
  registry: { clear(): void };
  /** The command client's client generation. */
  clientGeneration(): number;
  /** Raises the client generation and the sign-in epoch, as every new client does. */
  raiseCounters(): void;
  fetch?: typeof fetch;
  randomUUID(): string;
}

/** Whose session a token carries, or null when its claims do not say. */
function sessionIdentity(accessToken: string): string | null {
  const { subject, sessionId } = identityOf(accessToken);
  return subject === null || sessionId === null ? null : `${subject} ${sessionId}`;
}

/** Holds the page's current backend client; `create` replaces it. */
export class BackendClientSlot {
  private current: BackendClient | null = null;

  constructor(private readonly inputs: BackendClientInputs) {}

  get client(): BackendClient | null {
    return this.current;
  }

  get config(): BackendConfig {
    return this.inputs.config;
  }

  get storage(): EpochSessionStorage {
    return this.inputs.storage;
  }

  create(): BackendClient {
    const { config, storage, registry } = this.inputs;
    this.inputs.raiseCounters();
    registry.clear();
    const generation = this.inputs.clientGeneration();
    const epoch = storage.epoch;
    const clientKey = `${storage.sessionKey}:${this.inputs.randomUUID()}`;
    const client = createClient(config.url, config.key, backendClientOptions(storage.adapter(clientKey), clientKey, this.inputs.fetch));
    let reported: string | null = null;
    client.auth.onAuthStateChange((event, session) => {
      const identity = session ? sessionIdentity(session.access_token) : null;
      const again = identity !== null && identity === reported;
      reported = identity;
      const replaced = this.inputs.clientGeneration() !== generation || storage.epoch !== epoch;
      if (((event === "SIGNED_IN" && !again) || event === "SIGNED_OUT") && !replaced) registry.clear();
    });
    this.current = client;
    return client;
  }
}
