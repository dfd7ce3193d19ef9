// Types of trust.mjs for the workspace's tests, which check the page against the stand-in's
// factor trust.
import type { StandInAccount } from "../tokens.mjs";

export interface TrustedFactor {
  factor_id: string;
  trusted_at: string;
  source: string;
}

export interface FactorTrustRecord {
  session_factor_trusted: boolean;
  provider_enrolled: boolean;
  recovery: null;
  trusted_factors: TrustedFactor[];
  bootstrap: string;
  pending: { state: string; authorization_id: string; factor_id?: string; mode?: string; expires_at?: string } | null;
  primary_methods: string[];
}

export function trustedFactors(account: StandInAccount): TrustedFactor[];

/** The account's factor trust; `authorizationId` picks the pending authorisation reported. */
export function factorTrust(account: StandInAccount, sessionFactor: string | null, authorizationId?: string): FactorTrustRecord;
