// A list loaded by offset: page 0 on every change of its action, owner or refresh key, further
// pages on request, page 0 again every 30 s while the document is visible, and an emptied list
// reloaded from page 0 when the document becomes visible again.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Page } from "../../client/offers";
import { failureText } from "./failure";

export const PAGE_RELOAD_MS = 30_000;

interface PagerInputs<T> {
  load: (offset: number) => Promise<Page<T>>;
  owner: string | null;
  refreshKey: string;
  reportError: (failure: unknown) => void;
}

export function useOffsetPager<T>({ load, owner, refreshKey, reportError }: PagerInputs<T>) {
  const [items, setItems] = useState<T[]>([]);
  const [nextOffset, setNextOffset] = useState<number | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const generation = useRef(0);
  const running = useRef(false);
  const latest = useRef({ load, owner, reportError });
  latest.current = { load, owner, reportError };

  const fetchPage = useCallback(async (offset: number) => {
    const { load, owner, reportError } = latest.current;
    if (owner === null || running.current) return;
    const current = generation.current;
    running.current = true;
    setLoading(true);
    try {
      const page = await load(offset);
      if (current !== generation.current) return;
      setItems((shown) => (offset === 0 ? page.items : [...shown, ...page.items]));
      setNextOffset(page.next_offset);
      setError("");
    } catch (failure) {
      if (current !== generation.current) return;
      setItems([]);
      setNextOffset(null);
      setError(failureText(failure, reportError));
    } finally {
      // A newer generation has its own load, which may already run.
      if (current === generation.current) {
        running.current = false;
        setLoading(false);
      }
    }
  }, []);

  const restart = useCallback(() => {
    generation.current += 1;
    running.current = false;
    setItems([]);
    setNextOffset(null);
    setLoading(false);
    void fetchPage(0);
  }, [fetchPage]);

  useEffect(restart, [restart, load, owner, refreshKey]);

  useEffect(() => {
    const every = setInterval(() => {
      if (document.visibilityState === "visible") void fetchPage(0);
    }, PAGE_RELOAD_MS);
    const visible = () => {
      if (document.visibilityState === "visible") restart();
    };
    document.addEventListener("visibilitychange", visible);
    return () => {
      generation.current += 1;
      clearInterval(every);
      document.removeEventListener("visibilitychange", visible);
    };
  }, [fetchPage, restart]);

  const more = useCallback(() => {
    if (nextOffset !== null) void fetchPage(nextOffset);
  }, [fetchPage, nextOffset]);
  const retry = useCallback(() => void fetchPage(0), [fetchPage]);

  return { items, nextOffset, loading, error, more, retry };
}
