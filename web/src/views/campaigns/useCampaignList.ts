// The campaign list's state and row actions. Each action runs through `work`; a failure goes to
// the session handler or becomes the list's error, and is dropped once the list is gone.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { reasonText } from "../../bridge/reason-text";
import {
  archiveCampaign,
  checkDestination,
  continuePaid,
  readCampaign,
  setCampaignState,
  type CampaignRecord,
} from "../../client/campaigns";
import { getSignInEpoch } from "../../client/state";
import { useCursorPager } from "../../hooks/useCursorPager";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";

export type ListView = "active" | "archived";

const headlineOf = (campaign: CampaignRecord) => String(campaign.headline ?? "");

export function useCampaignList(workspace: Workspace) {
  const { me, reload, setReload, reportError, work } = workspace;
  const [view, setView] = useState<ListView>("active");
  const [error, setError] = useState("");
  const [status, setStatus] = useState("");
  const open = useRef(true);
  // One key per campaign while the list exists, so repeats reuse it; renewed once the campaign's
  // revision moved, because the payload carries the revision and the old key would then conflict.
  const continuationKeys = useRef(new Map<unknown, { revision: unknown; key: string }>());
  const archived = useCursorPager({
    action: "archived_campaigns_page",
    read: readCampaign,
    owner: view === "archived" ? (me?.user_id ?? null) : null,
    refreshKey: reload,
    reportError,
  });

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const show = useCallback((next: ListView) => {
    setView(next);
    setError("");
  }, []);

  const refresh = useCallback(() => setReload((count) => count + 1), [setReload]);

  /** Runs a row action; true when it finished without failing. */
  const act = useCallback(
    (action: () => Promise<void>) => {
      let done = false;
      return work(async () => {
        setError("");
        setStatus("");
        try {
          await action();
          done = true;
        } catch (failure) {
          if (!open.current || reasonText(failure) === "obsolete_request") return;
          if (isSessionError(reasonText(failure))) reportError(failure);
          else setError(errorText(failure));
        }
      }).then(() => done);
    },
    [work, reportError],
  );

  const actions = {
    checkDestination: (campaign: CampaignRecord) =>
      act(async () => {
        const state = await checkDestination(campaign.id);
        setStatus(
          state === "demo"
            ? "This is a local demo. No website was checked."
            : `Destination checked for ${headlineOf(campaign)}. No known threat found.`,
        );
        refresh();
      }),
    toggleRunning: (campaign: CampaignRecord) =>
      act(async () => {
        await setCampaignState(campaign.id, campaign.state === "running" ? "paused" : "running");
        refresh();
      }),
    continuePaid: (campaign: CampaignRecord) =>
      act(async () => {
        const keys = continuationKeys.current;
        let continuation = keys.get(campaign.id);
        if (!continuation || continuation.revision !== campaign.revision) {
          continuation = { revision: campaign.revision, key: crypto.randomUUID() };
          keys.set(campaign.id, continuation);
        }
        const epoch = getSignInEpoch();
        const reply = await continuePaid(campaign, continuation.key);
        if (getSignInEpoch() !== epoch) return;
        if (reply.campaign?.archived_at) show("archived");
        setStatus(
          reply.created
            ? `Paid draft created from ${headlineOf(campaign)}. It needs review and budget before you start it. Your promo campaign is unchanged.`
            : "Your paid continuation is already in the campaign list. Review its status and budget before starting it.",
        );
        refresh();
      }),
    archive: (campaign: CampaignRecord, archive: boolean) =>
      act(async () => {
        await archiveCampaign(campaign, archive);
        refresh();
      }),
  };

  return { view, show, error, status, archived, refresh, actions };
}
