// The add dialog's way to a set-up, without React: the name, then for a backup a current
// verification ("verify", then "ready") before the chain starts; each answer of the status read
// gives what the dialog shows next and what it runs. The dialog holds the fields and runs it.
import { reasonText } from "../../bridge/reason-text";
import { isSessionError } from "../../messages/session-errors";
import { CONFIRMATION_MISSING, CONFIRMATION_UNAVAILABLE } from "../factor-operations";
import type { SecurityStatus, SetupMode } from "../trust-record";
import { factorErrorText } from "../verification-failure";
import type { DialogChange } from "./setup-steps";

export const LIST_UNAVAILABLE = "Your authenticator list is not available right now. Retry below.";
export const WINDOW_PASSED = "The verification window has passed. Enter a new code from an authenticator that already works.";

/** Which step read the status: the name submitted, a code entered in "verify", or "Continue to setup". */
export type ReadAfter = "name" | "code" | "ready";

export type AddDialogEvent =
  | { event: "name_submitted"; listReady: boolean; trustedCount: number; status: SecurityStatus | null }
  /** The status read after a step: whether the session is freshly verified. */
  | { event: "freshness_read"; after: ReadAfter; fresh: boolean }
  | { event: "freshness_failed"; after: ReadAfter; reason: unknown };

export type AddDialogSend =
  | { request: "set_up"; label: string; mode: SetupMode }
  | { request: "read_freshness"; after: ReadAfter }
  | { request: "session_error"; reason: unknown };

export interface AddDialogStep {
  dialog?: DialogChange;
  /** "Retry the check" stands in place of the code entry. */
  checkFailed?: boolean;
  /** A new code entry: the one shown before belongs to a verification that has passed. */
  newCode?: true;
  send: AddDialogSend[];
}

/** `label`: the name as the chain takes it (trimmed), "" when none was entered. */
export function addDialogNext(label: string, happened: AddDialogEvent): AddDialogStep {
  switch (happened.event) {
    case "name_submitted": {
      if (label === "") return { dialog: { message: "Enter a name for this authenticator." }, send: [] };
      if (!happened.listReady) return { dialog: { message: LIST_UNAVAILABLE }, send: [] };
      if (happened.trustedCount > 0) return { send: [{ request: "read_freshness", after: "name" }] };
      const { status } = happened;
      if (status !== null && status.factor_trust.bootstrap === "eligible" && !status.enrolled) {
        return { send: [{ request: "set_up", label, mode: "first_setup" }] };
      }
      const message = status?.factor_trust.recovery
        ? "Authenticator setup needs Support recovery before another setup can start."
        : "This account cannot start first-factor setup in its current security state. Refresh and contact Support if it persists.";
      return { dialog: { message }, send: [] };
    }
    case "freshness_read":
      if (happened.fresh) {
        if (happened.after === "code") return { dialog: { addState: "ready", message: "" }, send: [] };
        return { send: [{ request: "set_up", label, mode: "backup" }] };
      }
      if (happened.after === "name") return { dialog: { addState: "verify", message: "" }, send: [] };
      if (happened.after === "code") return { dialog: { message: CONFIRMATION_MISSING }, checkFailed: true, send: [] };
      return { dialog: { addState: "verify", message: WINDOW_PASSED }, newCode: true, send: [] };
    case "freshness_failed": {
      if (isSessionError(reasonText(happened.reason))) return { send: [{ request: "session_error", reason: happened.reason }] };
      // After a code the check offers its retry; where no code was entered, the failure's own text.
      if (happened.after === "code") return { dialog: { message: CONFIRMATION_UNAVAILABLE }, checkFailed: true, send: [] };
      return { dialog: { message: factorErrorText(happened.reason) }, send: [] };
    }
  }
}
