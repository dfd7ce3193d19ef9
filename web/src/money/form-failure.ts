// Where a money form's failure goes: a lost session (or a reply of another sign-in) to the
// workspace's failure route, everything else into the form's own alert.
import { toCommandError } from "../bridge/reason-text";
import { errorText } from "../messages/error-text";
import { isSessionError } from "../messages/session-errors";

export function formFailure(failure: unknown, reportError: (failure: unknown) => void, setAlert: (text: string) => void): void {
  const message = toCommandError(failure).message;
  if (message === "obsolete_request" || isSessionError(message)) reportError(failure);
  else setAlert(errorText(failure));
}
