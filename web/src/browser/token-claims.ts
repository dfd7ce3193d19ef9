// Reads the claims of a signed token without trusting them: only for routing and identity checks.

/** The payload object of a dot-separated token, or null when it is not readable JSON. */
export function tokenClaims(token: string): Record<string, unknown> | null {
  const parts = token.split(".");
  if (parts.length !== 3 || parts[1] === "") return null;
  try {
    const base64 = parts[1].replace(/-/g, "+").replace(/_/g, "/");
    const binary = atob(base64.padEnd(base64.length + ((4 - (base64.length % 4)) % 4), "="));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const claims: unknown = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
    return typeof claims === "object" && claims !== null && !Array.isArray(claims) ? (claims as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** A text claim, or null when absent or not a text. */
export function textClaim(claims: Record<string, unknown> | null, name: string): string | null {
  const value = claims?.[name];
  return typeof value === "string" ? value : null;
}

/** Whose session a token belongs to. */
export interface SessionIdentity {
  subject: string | null;
  sessionId: string | null;
}

export function identityOf(accessToken: string): SessionIdentity {
  const claims = tokenClaims(accessToken);
  return { subject: textClaim(claims, "sub"), sessionId: textClaim(claims, "session_id") };
}

export function sameIdentity(a: SessionIdentity, b: SessionIdentity): boolean {
  return a.subject === b.subject && a.sessionId === b.sessionId;
}
