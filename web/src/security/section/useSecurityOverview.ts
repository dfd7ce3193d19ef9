// The section's view of the account: the security status and the factor list, read together,
// and the sets derived from them.
import { useCallback, useMemo, useRef, useState } from "react";
import { reasonText } from "../../bridge/reason-text";
import { getSignInEpoch } from "../../client/state";
import { isSessionError } from "../../messages/session-errors";
import { listFactors, type Factor } from "../factor-operations";
import { readStatus } from "../trust-actions";
import type { SecurityStatus } from "../trust-record";
import { factorErrorText } from "../verification-failure";

export const LIST_FAILED =
  "The authenticator list could not be loaded. Refresh to see your authenticators and unfinished setups.";

export interface SecurityOverview {
  status: SecurityStatus | null;
  statusError: string;
  factors: Factor[] | null;
  listError: string;
  loading: boolean;
  verified: Factor[];
  trusted: Factor[];
  untrusted: Factor[];
  unfinished: Factor[];
  listReady: boolean;
  refresh(): Promise<void>;
}

export function useSecurityOverview(reportError: (failure: unknown) => void): SecurityOverview {
  const [status, setStatus] = useState<SecurityStatus | null>(null);
  const [statusError, setStatusError] = useState("");
  const [factors, setFactors] = useState<Factor[] | null>(null);
  const [listError, setListError] = useState("");
  const [loading, setLoading] = useState(false);
  const generation = useRef(0);
  // Read at call time, so that `refresh` keeps one identity and the section loads once.
  const report = useRef(reportError);
  report.current = reportError;

  const refresh = useCallback(async () => {
    generation.current += 1;
    const mine = generation.current;
    const epoch = getSignInEpoch();
    const current = () => mine === generation.current && epoch === getSignInEpoch();
    const failed = (reason: unknown, show: (text: string) => void) => {
      const text = reasonText(reason);
      if (text === "obsolete_request") return;
      if (isSessionError(text)) report.current(reason);
      else show(factorErrorText(reason));
    };
    setLoading(true);
    const [statusResult, listResult] = await Promise.allSettled([readStatus(), listFactors()]);
    if (!current()) return;
    setLoading(false);
    if (statusResult.status === "fulfilled") {
      setStatus(statusResult.value);
      setStatusError("");
    } else {
      failed(statusResult.reason, setStatusError);
    }
    if (listResult.status === "fulfilled") {
      setFactors(listResult.value);
      setListError("");
    } else {
      setFactors(null);
      failed(listResult.reason, () => setListError(LIST_FAILED));
    }
  }, []);

  const derived = useMemo(() => {
    const verified = (factors ?? []).filter((factor) => factor.status === "verified");
    const trustedIds = new Set(status?.factor_trust.trusted_factors.map((factor) => factor.factor_id) ?? []);
    return {
      verified,
      trusted: verified.filter((factor) => trustedIds.has(factor.id)),
      untrusted: verified.filter((factor) => !trustedIds.has(factor.id)),
      unfinished: (factors ?? []).filter((factor) => factor.status === "unverified"),
    };
  }, [factors, status]);

  return { status, statusError, factors, listError, loading, ...derived, listReady: factors !== null && listError === "", refresh };
}
