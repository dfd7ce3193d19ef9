// What the stand-in holds of one account's authenticators, read from its own store: the facts
// the page's words and lists are checked against.
import { findAccount } from "../../../../testing/backend/tokens.mjs";
import { factorTrust, trustedFactors } from "../../../../testing/backend/routes/trust.mjs";
import { sessionFreshness } from "../../../../testing/backend/routes/security_status.mjs";

export type AuthorizationState = "awaiting_provider" | "bound" | "committed" | "cancelled" | "expired" | "unknown";

export interface ServiceFactor {
  id: string;
  friendly_name: string | null;
  status: string;
}

export class ServiceView {
  constructor(
    readonly userId: string,
    private readonly sessionId: () => string,
  ) {}

  private account() {
    return findAccount(this.userId)!;
  }

  factors(): ServiceFactor[] {
    return this.account().factors.filter((factor: { factor_type: string }) => factor.factor_type === "totp");
  }

  verified(): string[] {
    return this.factors().filter((factor) => factor.status === "verified").map((factor) => factor.id);
  }

  trusted(): string[] {
    return trustedFactors(this.account()).map((factor: { factor_id: string }) => factor.factor_id);
  }

  bootstrap(): string {
    return factorTrust(this.account(), null).bootstrap;
  }

  authorization(id: string): { state: AuthorizationState; factorId: string | null } {
    try {
      const pending = factorTrust(this.account(), null, id).pending;
      return { state: (pending?.state as AuthorizationState | undefined) ?? "unknown", factorId: pending?.factor_id ?? null };
    } catch {
      return { state: "unknown", factorId: null };
    }
  }

  /** The newest set-up authorisation still open, with its end in whole seconds. */
  newestOpen(): { id: string; expiresAt: number } | null {
    const pending = factorTrust(this.account(), null).pending;
    if (pending === null || (pending.state !== "awaiting_provider" && pending.state !== "bound")) return null;
    return { id: pending.authorization_id, expiresAt: Math.floor(Date.parse(pending.expires_at!) / 1000) };
  }

  /** Whether a new set-up would be refused as "trust_pending_exists". */
  openAuthorizations(ids: Iterable<string>): string[] {
    return [...ids].filter((id) => {
      const { state } = this.authorization(id);
      return state === "awaiting_provider" || state === "bound";
    });
  }

  fresh(): { fresh: boolean; freshUntil: number | null } {
    return sessionFreshness(this.account(), this.sessionId());
  }
}
