// The device list of the signed-in account: every load has a generation, and a result of an older
// one is dropped, so a list of another account or of an earlier device id never shows.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { desktop } from "../../bridge/bridge";
import { toCommandError } from "../../bridge/reason-text";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";
import { loadDevices, type DeviceList } from "./devices";

export interface Devices {
  list: DeviceList | null;
  loading: boolean;
  alert: string;
  load(): Promise<DeviceList | null>;
  /** The generation of the newest load, to tell whether one started since. */
  generation(): number;
}

export function useDevices({ me, info, reportError }: Workspace): Devices {
  const [list, setList] = useState<DeviceList | null>(null);
  const [loading, setLoading] = useState(false);
  const [alert, setAlert] = useState("");
  const generation = useRef(0);
  const deviceId = desktop ? (info?.device_id ?? null) : null;
  const owner = me?.user_id ?? null;

  const load = useCallback(async () => {
    const current = ++generation.current;
    setLoading(true);
    setAlert("");
    try {
      const loaded = await loadDevices(deviceId);
      if (current !== generation.current) return null;
      setList(loaded);
      return loaded;
    } catch (reason) {
      if (current !== generation.current) return null;
      if (isSessionError(toCommandError(reason).message)) reportError(reason);
      else setAlert(errorText(reason));
      return null;
    } finally {
      if (current === generation.current) setLoading(false);
    }
  }, [deviceId, owner, reportError]);

  useEffect(() => {
    setList(null);
    if (owner !== null) void load();
    return () => {
      generation.current++;
    };
  }, [owner, load]);

  return { list, loading, alert, load, generation: () => generation.current };
}
