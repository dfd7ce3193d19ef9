// Sign-outs the server did not confirm, kept for "Retry server sign-out" while the page lives.
import type { BackendConfig } from "./backend-config";
import type { CapturedSession } from "./session-storage";

export interface QueuedRevocation {
  configuration: BackendConfig;
  session: CapturedSession;
}

const CAPACITY = 4;

export class RevocationQueue {
  private readonly entries: QueuedRevocation[] = [];

  /** Adds at the end; beyond four entries the oldest is dropped first. */
  add(entry: QueuedRevocation): void {
    if (this.entries.length === CAPACITY) this.entries.shift();
    this.entries.push(entry);
  }

  /** Oldest first; a copy, so retrying may remove entries while walking it. */
  list(): QueuedRevocation[] {
    return [...this.entries];
  }

  remove(entry: QueuedRevocation): void {
    const at = this.entries.indexOf(entry);
    if (at >= 0) this.entries.splice(at, 1);
  }

  get size(): number {
    return this.entries.length;
  }
}
