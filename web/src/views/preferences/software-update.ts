// The update check's offer and the line shown while an update downloads.
import type { UpdateProgress } from "../../client/types";
import { CommandError } from "../../bridge/reason-text";
import { isRecord } from "../../client/records";

export function downloadText(progress: UpdateProgress | null): string {
  if (progress === null || progress.stage !== "downloading") return "";
  if (progress.total === null || !(progress.total > 0)) return "Downloading the signed update…";
  return `${Math.min(100, Math.floor((progress.downloaded / progress.total) * 100))}% downloaded`;
}

export interface UpdateOffer {
  version: string;
  notes: string;
}

/** The reply of an update check: an offer, or null when this is the latest version. */
export function readUpdateOffer(reply: unknown): UpdateOffer | null {
  if (reply === null) return null;
  if (!isRecord(reply) || typeof reply.version !== "string" || typeof reply.notes !== "string") {
    throw new CommandError("Invalid update offer.");
  }
  return { version: reply.version, notes: reply.notes };
}
