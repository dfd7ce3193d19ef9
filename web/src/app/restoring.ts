// Restoring the saved sign-in: the app was left with ads enabled, and the native side confirms
// the saved account with the backend before delivery resumes, retrying until it answers. A start
// whose account load failed meanwhile waits for that, rather than reporting a failed start.
import { NOT_COMPLETED_TEXT } from "../bridge/reason-text";
import type { AccountSummary } from "../client/account";
import type { AppInfo } from "../client/types";

export const RESTORING_STATUS = "Restoring your saved sign-in before ads resume.";

interface RestoringInputs {
  info: AppInfo | null;
  me: AccountSummary | null;
  initializing: boolean;
  startupError: string;
  sessionIssue: boolean;
}

export function restoringSavedSignIn({ info, me, initializing, startupError, sessionIssue }: RestoringInputs): boolean {
  return info?.restoring_delivery === true && me === null && !initializing && startupError !== "" && !sessionIssue;
}

/** Why the account could not be read yet, when that asks something of the person (a locked
 * keyring); "" for a failure that says nothing more, which the restore outlasts by itself. */
export function restoringReason(startupError: string): string {
  return startupError === NOT_COMPLETED_TEXT ? "" : startupError;
}
