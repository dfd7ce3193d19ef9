// The Terms and Privacy status ("policy_status", "policy_accept"). A record counts only in one of
// its three exact shapes; anything else is unreadable and never counts as agreement.
import { api } from "./api";
import { codePoints, isRecord } from "./records";

export interface PolicyDocument {
  title: string;
  body: string;
  sha256: string;
}

export interface PolicyDocuments {
  version: string;
  terms: PolicyDocument;
  privacy: PolicyDocument;
}

export type PolicyStatus =
  | { enforced: true; accepted: true; accepted_at: string; current: PolicyDocuments }
  | { enforced: true; accepted: false; accepted_at: null; current: PolicyDocuments }
  | { enforced: false; accepted: false; accepted_at: null; current: null };

const VERSION = /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/;
const DIGEST = /^[0-9a-f]{64}$/;
const TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d{1,6})?(?:Z|[+-](\d{2}):(\d{2}))$/;
const MAX_DOCUMENT_BYTES = 65_536;

function isDocument(value: unknown): value is PolicyDocument {
  return (
    isRecord(value) &&
    typeof value.title === "string" &&
    codePoints(value.title) >= 1 &&
    codePoints(value.title) <= 200 &&
    typeof value.body === "string" &&
    value.body !== "" &&
    typeof value.sha256 === "string" &&
    DIGEST.test(value.sha256)
  );
}

export function isDocumentSet(value: unknown): value is PolicyDocuments {
  if (!isRecord(value) || typeof value.version !== "string" || !VERSION.test(value.version)) return false;
  if (!isDocument(value.terms) || !isDocument(value.privacy)) return false;
  const { terms, privacy } = value;
  const encoder = new TextEncoder();
  const bytes = [value.version, terms.title, terms.body, privacy.title, privacy.body].reduce(
    (sum, text) => sum + encoder.encode(text).length,
    0,
  );
  return bytes <= MAX_DOCUMENT_BYTES;
}

/** A time text of the fixed form that also names a real moment (no 30 February, no hour 24). */
export function isTimeText(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const match = TIME.exec(value);
  if (!match) return false;
  const [year, month, day, hour, minute, second] = match.slice(1, 7).map(Number);
  const [offsetHour, offsetMinute] = [match[7], match[8]].map((part) => Number(part ?? 0));
  const date = new Date(Date.UTC(year, month - 1, day, hour, minute, second));
  return (
    date.getUTCFullYear() === year &&
    date.getUTCMonth() === month - 1 &&
    date.getUTCDate() === day &&
    date.getUTCHours() === hour &&
    date.getUTCMinutes() === minute &&
    date.getUTCSeconds() === second &&
    offsetHour <= 23 &&
    offsetMinute <= 59 &&
    !Number.isNaN(Date.parse(value))
  );
}

/** The record, or null when the reply has none of the three shapes. */
export function readPolicyStatus(reply: unknown): PolicyStatus | null {
  if (!isRecord(reply) || typeof reply.enforced !== "boolean" || typeof reply.accepted !== "boolean") return null;
  const { enforced, accepted, accepted_at, current } = reply;
  if (!enforced) {
    return current === null && !accepted && accepted_at === null ? { enforced, accepted, accepted_at, current } : null;
  }
  if (!isDocumentSet(current)) return null;
  if (accepted) return isTimeText(accepted_at) ? { enforced, accepted, accepted_at, current } : null;
  return accepted_at === null ? { enforced, accepted, accepted_at, current } : null;
}

export async function policyStatus(): Promise<PolicyStatus | null> {
  return readPolicyStatus(await api("policy_status", {}));
}

export async function policyAccept(version: string): Promise<PolicyStatus | null> {
  return readPolicyStatus(await api("policy_accept", { version }));
}
