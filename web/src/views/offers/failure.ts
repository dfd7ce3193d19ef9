// A failure of an offer or contact action: a session error goes to the workspace, any other
// becomes the text shown beside the action.
import { reasonText } from "../../bridge/reason-text";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";

/** The text to show, or "" when `reportError` took the failure. */
export function failureText(failure: unknown, reportError: (failure: unknown) => void): string {
  if (isSessionError(reasonText(failure))) {
    reportError(failure);
    return "";
  }
  return errorText(failure);
}
