// The Offers tab's list actions: one at a time, each success reloading both lists from page 0.
import { useCallback, useRef, useState } from "react";
import { failureText } from "./failure";

export function useListActions(reportError: (failure: unknown) => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [refresh, setRefresh] = useState(0);
  const running = useRef(false);

  const run = useCallback(
    async (action: () => Promise<unknown>) => {
      if (running.current) return;
      running.current = true;
      setBusy(true);
      setError("");
      try {
        await action();
        setRefresh((count) => count + 1);
      } catch (failure) {
        setError(failureText(failure, reportError));
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [reportError],
  );

  return { busy, error, setError, refresh, run };
}
