// A browser storage for tests that can be told to fail: throwing on every call, or dropping writes.
import type { JournalStorage } from "../money/payment-journal";

export class MemoryStorage implements JournalStorage {
  readonly items = new Map<string, string>();
  throws = false;
  dropsWrites = false;

  getItem(key: string): string | null {
    if (this.throws) throw new Error("storage unavailable");
    return this.items.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (this.throws) throw new Error("storage unavailable");
    if (!this.dropsWrites) this.items.set(key, value);
  }

  removeItem(key: string): void {
    if (this.throws) throw new Error("storage unavailable");
    if (!this.dropsWrites) this.items.delete(key);
  }
}
