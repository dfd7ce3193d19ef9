// The memory a throw-away revocation client keeps its session in. It remembers the last session written,
// so that when the revocation fails after the server rotated the tokens, a retry uses the new refresh token.
import { identityOf, sameIdentity } from "./token-claims";
import { storedTokens, type CapturedSession, type KeyValueStore } from "./session-storage";

export class RevocationStore implements KeyValueStore {
  private readonly items = new Map<string, string>();
  private lastSession: string | null = null;
  private sealed = false;

  constructor(private readonly sessionKey: string) {}

  getItem(key: string): string | null {
    return this.sealed ? null : (this.items.get(key) ?? null);
  }

  setItem(key: string, value: string): void {
    if (this.sealed) return;
    this.items.set(key, value);
    if (key === this.sessionKey) this.lastSession = value;
  }

  removeItem(key: string): void {
    if (!this.sealed) this.items.delete(key);
  }

  /** Copies rotated tokens of the same session into the captured one; other sessions are ignored. */
  adoptRotatedTokens(captured: CapturedSession): void {
    const tokens = storedTokens(this.lastSession);
    if (tokens === null) return;
    if (!sameIdentity(identityOf(tokens.accessToken), { subject: captured.subject, sessionId: captured.sessionId })) return;
    captured.accessToken = tokens.accessToken;
    captured.refreshToken = tokens.refreshToken;
  }

  /** Forgets everything and refuses all later use. */
  seal(): void {
    this.sealed = true;
    this.items.clear();
    this.lastSession = null;
  }
}
