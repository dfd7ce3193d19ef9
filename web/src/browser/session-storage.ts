// The tab's session storage as the backend client sees it, retired at each sign-out so a replaced client
// can never bring a session back or overwrite the next one.
import { storedRecord } from "./stored-record";
import { identityOf } from "./token-claims";

/** The part of `Storage` the backend client uses. */
export type KeyValueStore = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/** A session taken out of storage, enough to revoke it later on its own. */
export interface CapturedSession {
  accessToken: string;
  refreshToken: string;
  subject: string | null;
  sessionId: string | null;
}

/** The key the backend client keeps its session under for this backend URL. */
export function sessionKeyFor(backendUrl: string): string {
  return `sb-${new URL(backendUrl).hostname.split(".")[0]}-auth-token`;
}

/** Both tokens of a session as the backend client stores it, or null when either is missing. */
export function storedTokens(text: string | null): { accessToken: string; refreshToken: string } | null {
  const stored = storedRecord(text);
  if (!stored) return null;
  const { access_token: accessToken, refresh_token: refreshToken } = stored;
  if (typeof accessToken !== "string" || accessToken === "" || typeof refreshToken !== "string" || refreshToken === "") return null;
  return { accessToken, refreshToken };
}

export class EpochSessionStorage {
  private currentEpoch = 0;
  private dropped = 0;

  constructor(private readonly inner: KeyValueStore, readonly sessionKey: string) {}

  get epoch(): number {
    return this.currentEpoch;
  }

  /** Writes refused because they came from a retired adapter. */
  get droppedWrites(): number {
    return this.dropped;
  }

  /** Every adapter handed out so far goes dead; only adapters made afterwards reach storage. */
  retire(): void {
    this.currentEpoch += 1;
  }

  /**
   * A storage for one backend client, valid until the next `retire`. A client that names its keys
   * after a `clientKey` of its own (its channel for session events is named after it too) still
   * stores under the session key: each of its keys is renamed from that prefix.
   */
  adapter(clientKey: string = this.sessionKey): KeyValueStore {
    const made = this.currentEpoch;
    const live = () => made === this.currentEpoch;
    const stored = (key: string) =>
      key === clientKey || key.startsWith(`${clientKey}-`) ? this.sessionKey + key.slice(clientKey.length) : key;
    return {
      getItem: (key) => (live() ? this.inner.getItem(stored(key)) : null),
      setItem: (key, value) => {
        if (live()) this.inner.setItem(stored(key), value);
        else this.dropped += 1;
      },
      removeItem: (key) => {
        if (live()) this.inner.removeItem(stored(key));
      },
    };
  }

  /** The stored session when both of its tokens are present. */
  snapshot(): CapturedSession | null {
    const tokens = storedTokens(this.inner.getItem(this.sessionKey));
    if (tokens === null) return null;
    return { ...tokens, ...identityOf(tokens.accessToken) };
  }
}
