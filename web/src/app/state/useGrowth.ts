// The setup preferences of the signed-in account, kept with the owner and sign-in epoch they were
// read under: a state of another owner or epoch, or of a restricted or closing account, reads as
// "loading" with no profile.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandError, toCommandError } from "../../bridge/reason-text";
import type { AccountSummary } from "../../client/account";
import { loadGrowthProfile, PROFILE_UNAVAILABLE, updateGrowthProfile, type GrowthProfile } from "../../client/growth";
import { getSignInEpoch, useSignInEpoch } from "../../client/state";
import type { Growth, GrowthStatus } from "../../workspace/growth";

interface Stored {
  owner: string;
  epoch: number;
  status: GrowthStatus;
  profile: GrowthProfile | null;
}

export function useGrowth(me: AccountSummary | null): Growth {
  const epoch = useSignInEpoch();
  const [stored, setStored] = useState<Stored | null>(null);
  const [attempt, setAttempt] = useState(0);
  const owner = me?.user_id ?? null;
  const open = me !== null && !me.restricted && !me.closure_requested_at;

  useEffect(() => {
    if (!open || owner === null) return;
    let mounted = true;
    setStored({ owner, epoch, status: "loading", profile: null });
    loadGrowthProfile().then(
      (profile) => {
        if (mounted && getSignInEpoch() === epoch) setStored({ owner, epoch, status: "ready", profile });
      },
      (reason) => {
        if (!mounted || getSignInEpoch() !== epoch) return;
        const status = toCommandError(reason).message === "Unknown command." ? "unsupported" : "failed";
        setStored({ owner, epoch, status, profile: null });
      },
    );
    return () => {
      mounted = false;
    };
  }, [open, owner, epoch, attempt]);

  const current = open && stored !== null && stored.owner === owner && stored.epoch === epoch ? stored : null;
  const currentRef = useRef(current);
  currentRef.current = current;

  const update = useCallback(
    async (patch: Partial<GrowthProfile>) => {
      const read = currentRef.current;
      if (read && read.epoch !== getSignInEpoch()) throw new CommandError("obsolete_request");
      if (!read || read.status !== "ready") throw new CommandError(PROFILE_UNAVAILABLE);
      const profile = await updateGrowthProfile(patch);
      if (getSignInEpoch() !== read.epoch) throw new CommandError("obsolete_request");
      setStored({ ...read, status: "ready", profile });
      return profile;
    },
    [],
  );
  const retry = useCallback(() => setAttempt((count) => count + 1), []);

  return {
    status: current?.status ?? "loading",
    profile: current?.profile ?? null,
    epoch: current?.epoch ?? epoch,
    update,
    retry,
  };
}
