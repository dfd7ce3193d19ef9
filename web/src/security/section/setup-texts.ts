// The texts of the set-up protocol that more than one step shows.
export const BACKUP_INTRO =
  "A second authenticator is a backup: if you lose one device, you verify sensitive actions with the other. Each authenticator has its own name, and you can remove one anytime after a fresh verification.";
export const NAME_HELP = "Pick a name you will recognize later, like Phone or Tablet. Names must be unique on your account.";
export const NEEDS_CURRENT_VERIFICATION =
  "The service needs a current verification first. Enter a code from an authenticator that already works.";
export const NAME_IN_USE = "That name is already in use on this account. Choose a different name.";
export const STATE_CHANGED = "The security state changed while setup was starting. Refresh and try again.";
export const ENROLL_UNCONFIRMED =
  "The authenticator setup response was not confirmed. Check Security for an unfinished setup before starting another setup.";
export const BEGIN_AMBIGUOUS = "Setup authorization could not be confirmed. Retry starting setup with the same request, or cancel.";
export const BIND_AMBIGUOUS =
  "The authenticator was started but setup confirmation could not be completed. Retry this setup or check its status; do not start another setup.";
export const RETRY_LINES = {
  begin: "The setup authorization response was not confirmed. Retry the same setup request or cancel this attempt.",
  bind: "The authenticator is held for this setup, but setup confirmation was not completed. Retry this setup or check its status before entering a code.",
  enroll: "The authenticator setup response was not confirmed. Refresh the authenticator list before starting another setup.",
} as const;
export const DETAILS_HIDDEN = "The setup details stay hidden until this exact setup is confirmed. No code is requested until then.";
export const RETRY_REFUSED = "This setup response is ambiguous. Refresh the authenticator list before starting another setup.";
export const NOTHING_TO_RECONCILE = "There is no setup to reconcile. Close this dialog and refresh Security.";
export const ALREADY_SAVED = "This authenticator is already saved. Security status has been refreshed.";
export const SETUP_ENDED =
  "The setup authorization has ended. Cancel this attempt, remove any unfinished authenticator setup, and start a new authorized setup.";
export const SETUP_UNCONFIRMED = "The service has not confirmed this setup. Retry setup or check status again; do not enter a code yet.";
export const STATUS_CHECK_UNAVAILABLE = "The setup status check is unavailable. Retry the same operation.";
export const STATUS_CHECK_RETRY = "The setup status check is unavailable. Retry the check.";
export const SETUP_CANCELLED = "Setup cancelled. You can set up an authenticator anytime.";
export const COMMIT_PENDING =
  "Your authenticator code was accepted. Finishing authenticator setup is a separate step; no code will be requested again while this save is retried or checked.";
export const resumeText = (name: string) =>
  `The setup of ${name} was not finished: its code was accepted, but the authenticator was not saved. Enter a new code from ${name} to save it.`;
export const SAVED = "Authenticator saved. Sensitive actions will ask for your code when the service requires it.";
export const COMMIT_INACTIVE =
  "This setup is no longer active. The authenticator remains visible in the list; start a new authorized setup after reviewing Security.";
export const COMMIT_UNCONFIRMED =
  "The service did not confirm the setup. Do not enter the code again; retry saving this authenticator or contact Support.";
export const EXPIRED_ON_SCREEN = "This setup authorization has expired. The setup details were cleared; no code can be submitted.";
export const EXPIRED_BLOCK =
  "This setup authorization expired. The QR code, setup key, and code entry were cleared; no verification code was sent after expiry.";
export const EXPIRED_REMOVED = "The expired setup was removed. You can set up an authenticator again.";
export const EXPIRED_ALREADY_SAVED = "This authenticator was already saved. Security status has been refreshed.";
export const EXPIRED_ENDED = "The setup authorization is ended. Remove the unfinished authenticator setup below before starting again.";
export const EXPIRED_UNUSABLE =
  "The setup authorization is no longer usable. Remove the unfinished authenticator setup below or retry the status check.";
export const CANCEL_FAILED = "This setup could not be cancelled right now. Cancel again; the same request is sent.";
export const CANCEL_UNCONFIRMED =
  "Cancelling this setup was not confirmed. The setup details were cleared; no code can be submitted. Cancel the setup again to end it.";
export const UNFINISHED_REMOVED = "The unfinished setup was removed.";

/** Codes that settle a set-up step; any other failure of a step leaves its outcome unknown. */
export const BEGIN_REFUSALS: ReadonlySet<string> = new Set([
  "trust_primary_required",
  "trust_aal_required",
  "trust_ineligible",
  "trust_migration_required",
  "trust_recovery_required",
  "trust_pending_exists",
]);
export const DEFINITIVE_CODES: ReadonlySet<string> = new Set([
  "insufficient_aal",
  "mfa_factor_name_conflict",
  "trust_mode_mismatch",
  "trust_authorization_expired",
  "trust_authorization_unknown",
  "trust_authorization_cancelled",
  "trust_factor_invalid",
  "trust_conflict",
  "trust_bind_required",
  "trust_stale_session",
  "trust_freshness_required",
  "trust_expired",
  "trust_original_lost",
  "trust_replay",
  ...BEGIN_REFUSALS,
]);
