// Factor commands that fail for want of a fresh verification all continue as "mfa_fresh_required".
import { CommandError } from "../bridge/reason-text";

const STALE = new Set(["mfa_fresh_verification_required", "mfa_fresh_required"]);

export function freshnessError(error: CommandError): CommandError {
  return STALE.has(error.message) && error.message !== "mfa_fresh_required"
    ? new CommandError("mfa_fresh_required")
    : error;
}
