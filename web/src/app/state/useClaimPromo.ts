// Claiming the launch credit: the claim, then the status that shows what it became. Both count
// only under the sign-in epoch the claim began in. A claim that fails changed nothing, so the
// readiness it held "unresolved" meanwhile goes back to what it was.
import { useCallback, useRef } from "react";
import { toCommandError } from "../../bridge/reason-text";
import { claimPromotion, loadPromoStatus, type PromoStatus } from "../../client/promo";
import { getSignInEpoch } from "../../client/state";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";
import type { PromoReady, Setter } from "../../workspace/workspace";

interface ClaimInputs {
  work: (operation: () => Promise<unknown>) => Promise<void>;
  reportError: (failure: unknown) => void;
  promoReady: PromoReady;
  setPromo: Setter<PromoStatus | null>;
  setPromoReady: Setter<PromoReady>;
  setLoadError: Setter<string>;
  setNotice: Setter<string>;
  setReload: Setter<number>;
}

function claimState(status: PromoStatus): unknown {
  const claim = status.claim as { state?: unknown } | null;
  return claim?.state;
}

export function useClaimPromo({ work, reportError, promoReady, setPromo, setPromoReady, setLoadError, setNotice, setReload }: ClaimInputs) {
  const readiness = useRef(promoReady);
  readiness.current = promoReady;
  return useCallback(
    (followUp?: () => void) =>
      work(async () => {
        const epoch = getSignInEpoch();
        const before = readiness.current;
        setPromoReady("unresolved");
        let alreadyClaimed = false;
        try {
          await claimPromotion();
        } catch (reason) {
          const sameEpoch = getSignInEpoch() === epoch;
          if (toCommandError(reason).message !== "promo_already_claimed" || !sameEpoch) {
            // A moved epoch resets the launch credit by itself.
            if (sameEpoch) setPromoReady(before);
            throw reason;
          }
          alreadyClaimed = true;
        }
        let status: PromoStatus;
        try {
          status = await loadPromoStatus();
        } catch (reason) {
          if (getSignInEpoch() !== epoch) return;
          const message = toCommandError(reason).message;
          if (message === "obsolete_request") return;
          if (isSessionError(message)) return reportError(reason);
          setPromo(null);
          setPromoReady("failed");
          setLoadError(errorText(reason));
          return;
        }
        if (getSignInEpoch() !== epoch) return;
        setPromo(status);
        setPromoReady("ready");
        if (claimState(status) === "claimed") {
          setNotice(
            alreadyClaimed
              ? "Launch credit already claimed. Create your campaign below to use it."
              : "Credit claimed. Create your campaign below to use it.",
          );
          followUp?.();
        }
        setReload((count) => count + 1);
      }),
    [work, reportError, setPromo, setPromoReady, setLoadError, setNotice, setReload],
  );
}
