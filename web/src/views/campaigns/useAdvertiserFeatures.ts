// The advertiser features flag: read again for each account and each change of `reload`; false
// while loading and after any failure.
import { useEffect, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { loadAdvertiserFeatures } from "../../client/campaigns";

export function useAdvertiserFeatures({ me, reload }: Workspace): boolean {
  const [enabled, setEnabled] = useState(false);
  const owner = me?.user_id ?? null;
  useEffect(() => {
    setEnabled(false);
    if (owner === null) return;
    let current = true;
    loadAdvertiserFeatures().then(
      (flag) => current && setEnabled(flag),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [owner, reload]);
  return enabled;
}
