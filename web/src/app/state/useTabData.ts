// The data of the current tab: loaded when the tab, the signed-in account or `reload` changes.
// A load writes nothing once a newer load began, the account generation moved (sign-out) or the
// sign-in epoch moved.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { toCommandError } from "../../bridge/reason-text";
import type { AccountSummary } from "../../client/account";
import { loadCampaigns, type CampaignRecord } from "../../client/campaigns";
import { loadPromoStatus, type PromoStatus } from "../../client/promo";
import { getSignInEpoch } from "../../client/state";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";
import type { Tab } from "../../workspace/tabs";
import type { PromoReady } from "../../workspace/workspace";

export function useTabData() {
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState("");
  const [reload, setReload] = useState(0);
  const [campaigns, setCampaigns] = useState<CampaignRecord[]>([]);
  const [promo, setPromo] = useState<PromoStatus | null>(null);
  const [promoReady, setPromoReady] = useState<PromoReady>("unresolved");
  const resetPromo = useCallback(() => {
    setPromo(null);
    setPromoReady("unresolved");
  }, []);
  return {
    loading, setLoading, loadError, setLoadError, reload, setReload, campaigns, setCampaigns, promo, setPromo,
    promoReady, setPromoReady, resetPromo,
  };
}

type TabData = ReturnType<typeof useTabData>;

interface TabLoadInputs {
  data: TabData;
  tab: Tab;
  me: AccountSummary | null;
  generation: RefObject<number>;
  refresh: () => Promise<AccountSummary>;
  reportError: (failure: unknown) => void;
}

export function useTabLoad({ data, tab, me, generation, refresh, reportError }: TabLoadInputs): void {
  const sequence = useRef(0);
  const restricted = useRef(false);
  restricted.current = me?.restricted === true;
  const userId = me?.user_id ?? null;
  const { setLoading, setLoadError, setCampaigns, setPromo, setPromoReady } = data;

  useEffect(() => {
    if (userId === null) return;
    const load = ++sequence.current;
    const [captured, epoch] = [generation.current, getSignInEpoch()];
    const current = () => load === sequence.current && captured === generation.current && epoch === getSignInEpoch();
    // Every failure of a load ends it: a session error asks for sign-in again, the rest is shown.
    const fail = (reason: unknown) => {
      if (!current()) return;
      const message = toCommandError(reason).message;
      if (message === "obsolete_request") return;
      if (isSessionError(message)) reportError(reason);
      else setLoadError(errorText(reason));
    };
    setLoadError("");
    setLoading(true);
    setPromoReady("unresolved");

    async function run() {
      if (tab === "Earnings") await refresh();
      if (restricted.current) return;
      // Reports chooses among the same campaigns.
      if (tab === "Campaigns" || tab === "Reports") {
        const list = await loadCampaigns();
        if (!current()) return;
        setCampaigns(list);
      }
      try {
        const status = await loadPromoStatus();
        if (!current()) return;
        setPromo(status);
        setPromoReady("ready");
      } catch (reason) {
        if (!current()) return;
        const message = toCommandError(reason).message;
        if (message === "obsolete_request") return;
        if (message === "Unknown command.") {
          setPromo(null);
          setPromoReady("unsupported");
          return;
        }
        if (!isSessionError(message)) {
          setPromo(null);
          setPromoReady("failed");
        }
        throw reason;
      }
    }

    run()
      .catch(fail)
      .finally(() => {
        if (current()) setLoading(false);
      });
  }, [tab, userId, data.reload, generation, refresh, reportError, setLoading, setLoadError, setCampaigns, setPromo, setPromoReady]);
}
