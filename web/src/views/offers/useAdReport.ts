// The report of an ad: its reason and details, and the idempotency key that a change of either
// renews, so that a retry of the same report is recognised and a changed report is not.
import { useCallback, useRef, useState } from "react";
import { reportAd } from "../../client/offers";
import { errorText } from "../../messages/error-text";

export const REPORT_REASONS = ["Misleading or fraudulent", "Inappropriate content", "Unsafe destination", "Something else"] as const;
export const MAX_REPORT_DETAILS = 4_000;

interface ReportInputs {
  placementId: string;
  reportError: (failure: unknown) => void;
  done: () => void;
}

export function useAdReport({ placementId, reportError, done }: ReportInputs) {
  const [reason, setReasonState] = useState<string>(REPORT_REASONS[0]);
  const [details, setDetailsState] = useState("");
  const [key, setKey] = useState(() => crypto.randomUUID());
  const [sending, setSending] = useState(false);
  const [error, setError] = useState("");
  const sendingRef = useRef(false);

  const setReason = useCallback((value: string) => {
    setReasonState(value);
    setKey(crypto.randomUUID());
  }, []);
  const setDetails = useCallback((value: string) => {
    setDetailsState(value.slice(0, MAX_REPORT_DETAILS));
    setKey(crypto.randomUUID());
  }, []);

  const submit = useCallback(async () => {
    if (sendingRef.current) return;
    sendingRef.current = true;
    setSending(true);
    setError("");
    try {
      const trimmed = details.trim();
      await reportAd({ idempotency_key: key, subject: reason, message: trimmed === "" ? reason : trimmed, placement_id: placementId });
      done();
    } catch (failure) {
      setError(errorText(failure));
      reportError(failure);
    } finally {
      sendingRef.current = false;
      setSending(false);
    }
  }, [details, key, reason, placementId, done, reportError]);

  return { reason, setReason, details, setDetails, sending, error, submit };
}
