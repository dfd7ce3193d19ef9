// A list read by cursor, 25 items a page: the first page on every change of its action, owner or
// refresh key, further pages with `more`. Each change starts a new generation, so a late reply of
// an older one never lands in the list. Every item passes the list's own reader; an item it cannot
// read is left out.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandError, reasonText } from "../bridge/reason-text";
import { api } from "../client/api";
import type { Action } from "../client/actions";
import { isRecord } from "../client/records";
import { errorText } from "../messages/error-text";
import { isSessionError } from "../messages/session-errors";

export const PAGE_LIMIT = 25;

export interface CursorPagerInputs<T> {
  action: Action;
  /** Reads one item of a page; null leaves the item out. */
  read: (item: Record<string, unknown>) => T | null;
  /** The signed-in `user_id`; null keeps the list empty. */
  owner: string | null;
  /** Any change loads the first page again. */
  refreshKey: unknown;
  /** Takes the failures that mean the session is gone. */
  reportError: (failure: unknown) => void;
}

export interface CursorPager<T> {
  items: T[];
  /** The cursor of the next page; null at the end. */
  cursor: string | null;
  loading: boolean;
  error: string;
  more(): void;
  /** Repeats the last kind of load: the first page or `more`. */
  retry(): void;
}

interface CursorPage<T> {
  items: T[];
  next_cursor: string | null;
}

function readCursorPage<T>(reply: unknown, read: (item: Record<string, unknown>) => T | null): CursorPage<T> {
  const cursor = isRecord(reply) ? reply.next_cursor : undefined;
  if (
    !isRecord(reply) ||
    !Array.isArray(reply.items) ||
    !reply.items.every(isRecord) ||
    !(cursor === null || cursor === undefined || typeof cursor === "string")
  ) {
    throw new CommandError("The list could not be read. Retry in a moment.");
  }
  const items = (reply.items as Record<string, unknown>[]).map(read).filter((item): item is T => item !== null);
  return { items, next_cursor: cursor ?? null };
}

/** The old items followed by the page, keeping the first item of each `id`. */
function appendPage<T>(shown: T[], page: T[]): T[] {
  const seen = new Set<unknown>();
  return [...shown, ...page].filter((item) => {
    const id = (item as { id?: unknown }).id;
    if (id === undefined) return true;
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

export function useCursorPager<T>({ action, read, owner, refreshKey, reportError }: CursorPagerInputs<T>): CursorPager<T> {
  const [items, setItems] = useState<T[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const generation = useRef(0);
  const inFlight = useRef(false);
  const lastWasMore = useRef(false);
  const latest = useRef({ action, read, owner, cursor, reportError });
  latest.current = { action, read, owner, cursor, reportError };

  const load = useCallback(async (isMore: boolean) => {
    const { action, read, owner, cursor, reportError } = latest.current;
    if (owner === null || inFlight.current || (isMore && cursor === null)) return;
    const current = generation.current;
    inFlight.current = true;
    lastWasMore.current = isMore;
    setLoading(true);
    setError("");
    try {
      const page = readCursorPage(await api(action, { limit: PAGE_LIMIT, cursor: isMore ? cursor : null }), read);
      if (current !== generation.current) return;
      latest.current.cursor = page.next_cursor;
      setCursor(page.next_cursor);
      setItems((shown) => appendPage(isMore ? shown : [], page.items));
    } catch (failure) {
      if (current !== generation.current) return;
      if (isSessionError(reasonText(failure))) reportError(failure);
      else setError(errorText(failure));
    } finally {
      // A newer generation runs its own load, which may already be in flight.
      if (current === generation.current) {
        inFlight.current = false;
        setLoading(false);
      }
    }
  }, []);

  useEffect(() => {
    generation.current += 1;
    inFlight.current = false;
    latest.current.cursor = null;
    setCursor(null);
    setLoading(false);
    if (owner === null) {
      setItems([]);
      setError("");
      return;
    }
    void load(false);
  }, [load, action, owner, refreshKey]);

  // Replies after the list is gone are dropped.
  useEffect(() => () => void (generation.current += 1), []);

  const more = useCallback(() => void load(true), [load]);
  const retry = useCallback(() => void load(lastWasMore.current), [load]);

  return { items, cursor, loading, error, more, retry };
}
