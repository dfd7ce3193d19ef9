// Captures a pending invitation whenever the community is available, and reports one visit of
// this device per account and sign-in epoch when consent is on and the browser allows it. It
// never shows an error.
import { useEffect } from "react";
import { desktop } from "../../bridge/bridge";
import type { AccountSummary } from "../../client/account";
import { loadCommunityStatus, reportVisit } from "../../client/community";
import { getSignInEpoch, useSignInEpoch } from "../../client/state";
import type { AppInfo } from "../../client/types";
import { communityAvailable, reportingAllowed } from "../../community/availability";
import { captureInvitation } from "../../community/invitation";
import { growthOwner } from "../../community/owner";

interface Inputs {
  info: AppInfo | null;
  me: AccountSummary | null;
  sessionIssue: boolean;
}

export function useVisitReporter({ info, me, sessionIssue }: Inputs): void {
  const epoch = useSignInEpoch();
  const available = communityAvailable(info);
  const owner = growthOwner(info, me);
  const deviceId = info?.device_id ?? null;
  const closed = me === null || me.restricted || Boolean(me.closure_requested_at) || sessionIssue;

  useEffect(() => {
    if (available) captureInvitation(owner);
  }, [available, owner]);

  useEffect(() => {
    if (!available || owner === null || deviceId === null || closed) return;
    loadCommunityStatus()
      .then((status) => {
        if (getSignInEpoch() !== epoch) return;
        if (desktop && status.measurement_consent && reportingAllowed()) return reportVisit(deviceId);
      })
      .catch(() => undefined);
  }, [available, owner, epoch, deviceId, closed]);
}
