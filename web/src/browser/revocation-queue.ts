// Sign-outs the server has not confirmed, kept for "Retry server sign-out". They live in the tab's
// session storage under a key of their own, so that leaving the page (the sign-in service, a reload)
// forgets none of them: a sign-out keeps its session here before the tab's stored session goes, and
// only a confirmed revocation takes it out. The backend client's own keys are elsewhere, so a
// sign-out's clean-up of those never reaches this one.
import { isRecord } from "../client/records";
import type { BackendConfig } from "./backend-config";
import type { CapturedSession, KeyValueStore } from "./session-storage";

export interface QueuedRevocation {
  configuration: BackendConfig;
  session: CapturedSession;
}

export const REVOCATIONS_KEY = "orvane.revocations";
const CAPACITY = 4;

const text = (value: unknown): value is string => typeof value === "string" && value !== "";
const textOrNull = (value: unknown): value is string | null => value === null || typeof value === "string";

function readEntry(entry: unknown): QueuedRevocation | null {
  if (!isRecord(entry) || !isRecord(entry.configuration) || !isRecord(entry.session)) return null;
  const { configuration, session } = entry;
  if (!text(configuration.url) || !text(configuration.key)) return null;
  const { accessToken, refreshToken, subject, sessionId } = session;
  if (!text(accessToken) || !text(refreshToken) || !textOrNull(subject) || !textOrNull(sessionId)) return null;
  return { configuration: { url: configuration.url, key: configuration.key }, session: { accessToken, refreshToken, subject, sessionId } };
}

/** What an earlier load of the page kept, unreadable entries left out. */
function readEntries(storage: KeyValueStore): QueuedRevocation[] {
  let stored: unknown;
  try {
    stored = JSON.parse(storage.getItem(REVOCATIONS_KEY) ?? "[]");
  } catch {
    return [];
  }
  return Array.isArray(stored) ? stored.map(readEntry).filter((entry) => entry !== null) : [];
}

export class RevocationQueue {
  private readonly queued: QueuedRevocation[];
  private readonly underWay: QueuedRevocation[] = [];

  /** Takes over what the storage kept: revocations an earlier load left under way count as unconfirmed. */
  constructor(private readonly storage: KeyValueStore) {
    this.queued = readEntries(storage).slice(-CAPACITY);
  }

  /** Keeps a revocation about to start, before the session it ends leaves the tab. */
  begin(entry: QueuedRevocation): void {
    this.underWay.push(entry);
    this.save();
  }

  /**
   * The outcome of a revocation begun or queued: a confirmed one goes; an unconfirmed one stays (with
   * the tokens it rotated) or joins the end of the queue, beyond four entries dropping the oldest.
   */
  settle(entry: QueuedRevocation, confirmed: boolean): void {
    const started = this.underWay.indexOf(entry);
    if (started >= 0) {
      this.underWay.splice(started, 1);
      if (!confirmed) {
        if (this.queued.length === CAPACITY) this.queued.shift();
        this.queued.push(entry);
      }
    } else if (confirmed) {
      const at = this.queued.indexOf(entry);
      if (at >= 0) this.queued.splice(at, 1);
    }
    this.save();
  }

  /** The unconfirmed ones, oldest first; a copy, so retrying may settle entries while walking it. */
  list(): QueuedRevocation[] {
    return [...this.queued];
  }

  get size(): number {
    return this.queued.length;
  }

  private save(): void {
    const kept = [...this.queued, ...this.underWay];
    if (kept.length === 0) this.storage.removeItem(REVOCATIONS_KEY);
    else this.storage.setItem(REVOCATIONS_KEY, JSON.stringify(kept));
  }
}
