// The pending invitation: captured from the address's `ref`, kept for seven days in this browser
// session for one owner (or none yet, before sign-in, until the first account takes it), signed
// out and in again, until another account signs in.
import { isUuid } from "../client/community";

export const INVITATION_KEY = "orvane:invitation:v1";
export const INVITATION_LIFETIME_MS = 604_800_000;

interface Invitation {
  code: string;
  owner: string | null;
  expires: number;
}

let remembered: Invitation | null = null;

function readable(value: unknown, now: number): Invitation | null {
  if (value === null || typeof value !== "object") return null;
  const { code, owner, expires } = value as Record<string, unknown>;
  if (!isUuid(code) || !Number.isSafeInteger(expires)) return null;
  if ((expires as number) < now || (expires as number) > now + INVITATION_LIFETIME_MS) return null;
  if (owner !== null && typeof owner !== "string") return null;
  return { code, owner, expires: expires as number };
}

function stored(): unknown {
  try {
    const text = sessionStorage.getItem(INVITATION_KEY);
    return text === null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

function removeRef(): void {
  const url = new URL(location.href);
  if (!url.searchParams.has("ref")) return;
  url.searchParams.delete("ref");
  history.replaceState(history.state, "", `${url.pathname}${url.search}${url.hash}`);
}

/** The pending invitation's code for `owner` (null while signed out), or null. */
export function captureInvitation(owner: string | null, now: number = Date.now()): string | null {
  const fromStorage = stored();
  let invitation = readable(fromStorage !== undefined ? fromStorage : remembered, now);
  const ref = new URLSearchParams(location.search).get("ref");
  if (isUuid(ref)) {
    invitation = { code: ref, owner, expires: now + INVITATION_LIFETIME_MS };
    removeRef();
  }
  // Signed out, an invitation of an account waits for it to sign in again; only another account
  // that signs in ends it.
  if (invitation && invitation.owner !== null && owner !== null && invitation.owner !== owner) invitation = null;
  if (invitation && invitation.owner === null) invitation = { ...invitation, owner };
  remembered = invitation;
  try {
    if (invitation) sessionStorage.setItem(INVITATION_KEY, JSON.stringify(invitation));
    else sessionStorage.removeItem(INVITATION_KEY);
  } catch {
    // Memory still holds it for this page.
  }
  return invitation !== null && invitation.owner === owner ? invitation.code : null;
}

/** Forgets the invitation: storage, memory and the address's `ref`. */
export function clearInvitation(): void {
  remembered = null;
  try {
    sessionStorage.removeItem(INVITATION_KEY);
  } catch {
    // Nothing stored to forget.
  }
  removeRef();
}
