// One offer in the dialog: its loading with the validity check, the reload timer, the reload on
// visibility, and the save, unsave and contact actions.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandError } from "../../bridge/reason-text";
import * as offers from "../../client/offers";
import type { Offer, OfferKey, RequestKind } from "../../client/offers";
import { failureText } from "./failure";
import { reloadDelay, remainingValidity } from "./offer-timing";

export const CLOSED_CONVERSATION = "This conversation is closed. You can read it in your Offers inbox.";

interface OfferInputs {
  placementId: string;
  reportError: (failure: unknown) => void;
  contacted: () => void;
}

type OfferAction = "save" | "unsave" | "contact";

export function useOffer({ placementId, reportError, contacted }: OfferInputs) {
  const [offer, setOffer] = useState<Offer | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const [message, setMessage] = useState("");
  const [running, setRunning] = useState(false);
  const [kind, setKind] = useState<RequestKind>("information");
  // Every load and the closing move the generation: a reply of an older one is dropped.
  const generation = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const busy = useRef(false);
  const latest = useRef({ reportError, contacted });
  latest.current = { reportError, contacted };

  const fail = useCallback((failure: unknown) => {
    setOffer(null);
    setError(failureText(failure, latest.current.reportError));
  }, []);

  const load = useCallback(async () => {
    const current = ++generation.current;
    clearTimeout(timer.current);
    setOffer(null);
    setError("");
    setLoading(true);
    try {
      const loaded = await offers.openOffer(placementId);
      if (current !== generation.current) return;
      const now = Date.now();
      const remaining = remainingValidity(loaded.valid_until, now);
      if (remaining === null) throw new CommandError("destination_check_unavailable");
      setOffer(loaded);
      timer.current = setTimeout(() => void load(), reloadDelay(remaining, loaded.perk?.expires_at ?? null, now));
    } catch (failure) {
      if (current === generation.current) fail(failure);
    } finally {
      if (current === generation.current) setLoading(false);
    }
  }, [placementId, fail]);

  useEffect(() => {
    void load();
    const visible = () => {
      if (document.visibilityState === "visible") void load();
    };
    document.addEventListener("visibilitychange", visible);
    return () => {
      generation.current += 1;
      clearTimeout(timer.current);
      document.removeEventListener("visibilitychange", visible);
    };
  }, [load]);

  const act = useCallback(
    async (action: OfferAction) => {
      if (offer === null || busy.current || !(Date.parse(offer.valid_until) > Date.now())) return;
      const key: OfferKey = {
        placement_id: placementId,
        campaign_id: offer.campaign_id,
        offer_version: offer.offer_version,
        kind,
      };
      const current = generation.current;
      busy.current = true;
      setRunning(true);
      setError("");
      setMessage("");
      try {
        if (action === "contact") {
          const state = await offers.createContact(key);
          if (current !== generation.current) return;
          if (state === "closed") setMessage(CLOSED_CONVERSATION);
          else latest.current.contacted();
          return;
        }
        await (action === "save" ? offers.saveOffer(key) : offers.unsaveOffer(key));
        if (current !== generation.current) return;
        setMessage(action === "save" ? "Offer saved." : "Offer removed from saved.");
        void load();
      } catch (failure) {
        if (current === generation.current) fail(failure);
      } finally {
        busy.current = false;
        setRunning(false);
      }
    },
    [offer, placementId, kind, load, fail],
  );

  /** An image that cannot be shown takes the offer with it: it would be shown incomplete. */
  const imageFailed = useCallback(() => {
    setOffer(null);
    setError("The offer image could not be displayed.");
  }, []);

  return { offer, loading, error, message, running, kind, setKind, load, act, imageFailed };
}
