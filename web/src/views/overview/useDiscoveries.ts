// The saved discoveries, loaded once the setup preferences are ready and again when the account,
// the epoch or the interests change; kept with their owner and epoch and shown only while both
// are current. Failures leave them absent.
import { useEffect, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { loadDiscoveries, type Discovery } from "../../client/growth";
import { getSignInEpoch } from "../../client/state";

interface Stored {
  owner: string;
  epoch: number;
  items: Discovery[];
}

export function useDiscoveries({ me, growth }: Workspace): Discovery[] | null {
  const [stored, setStored] = useState<Stored | null>(null);
  const owner = me && !me.restricted ? me.user_id : null;
  const ready = growth.status === "ready";
  const interests = JSON.stringify(growth.profile?.interest_category_ids ?? []);

  useEffect(() => {
    if (owner === null || !ready) return;
    const epoch = getSignInEpoch();
    let mounted = true;
    const current = () => mounted && epoch === getSignInEpoch();
    loadDiscoveries().then(
      (items) => {
        if (current() && items !== null) setStored({ owner, epoch, items });
      },
      () => {
        // The items shown before belong to an older reading; none is shown rather than a stale one.
        if (current()) setStored(null);
      },
    );
    return () => {
      mounted = false;
    };
  }, [owner, ready, growth.epoch, interests]);

  return stored && stored.owner === owner && stored.epoch === growth.epoch && ready ? stored.items : null;
}
