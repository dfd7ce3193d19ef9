// Texts that mean the session is gone and the person must sign in again.
const SESSION_ERRORS: ReadonlySet<string> = new Set([
  "invalid_session",
  "Sign in to continue.",
  "Invalid session.",
  "Session expired. Sign in again.",
  "Your session expired. Sign in again.",
  "Your session has expired. Sign in again.",
]);

export function isSessionError(text: string): boolean {
  return SESSION_ERRORS.has(text);
}

/** No keyring runs, so no sign-in can be kept yet: the sign-in panel shows, with this text. */
export const NO_KEYRING_SERVICE =
  "No keyring service is running, so orvane cannot keep your sign-in. Start your desktop's keyring (for example GNOME Keyring) and try again.";
