// "Your devices": the account's registrations, revoking one, and registering this Mac again once
// its registration was revoked.
import { useRef, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { desktop } from "../../bridge/bridge";
import * as commands from "../../client/commands";
import { Button, DataTable, Dialog, Heading, Notice, Panel, PanelTitle, Text } from "../../design";
import { platformName, revokeDevice, type DeviceItem } from "./devices";
import { useDevices } from "./useDevices";

export function DevicesSection({ workspace }: { workspace: Workspace }) {
  const { info, busy, work, change, setInfo } = workspace;
  const devices = useDevices(workspace);
  const { list, loading } = devices;
  const [status, setStatus] = useState("");
  const [revoking, setRevoking] = useState<DeviceItem | null>(null);
  const rowButton = useRef<HTMLButtonElement | null>(null);
  const thisMac = desktop ? (info?.device_id ?? null) : null;

  const registerAgain = () =>
    work(async () => {
      if (info === null) return;
      const started = devices.generation();
      const next = await commands.resetDevice(info.device_id);
      if (devices.generation() !== started) return;
      setInfo(next);
      setStatus("Ads are paused. Start receiving ads to reconnect this computer.");
    });

  const revoke = (device: DeviceItem) =>
    work(async () => {
      // This Mac stops delivering before its registration goes, and stays paused if the request fails.
      if (device.id === thisMac) await change({ enabled: false });
      const started = devices.generation();
      try {
        await revokeDevice(device.id);
        if (devices.generation() === started) {
          setRevoking(null);
          setStatus("Device registration revoked.");
        }
      } finally {
        const reloaded = await devices.load();
        if (reloaded?.items.some((item) => item.id === device.id && item.revoked_at !== null)) setRevoking(null);
      }
    });

  return (
    <Panel aria-label="Your devices">
      <PanelTitle
        title="Your devices"
        action={
          <Button variant="plain" disabled={loading || busy} onClick={() => void devices.load()}>
            Refresh devices
          </Button>
        }
      />
      <Text>{list ? `${list.active_count} of ${list.limit} active registrations` : "Manage where your account receives ads."}</Text>
      {loading && <Text role="status">Loading devices…</Text>}
      {devices.alert !== "" && <Notice tone="error">{devices.alert}</Notice>}
      {status !== "" && <Text role="status">{status}</Text>}
      {list?.current?.revoked_at && (
        <Notice
          tone="warning"
          action={
            <Button disabled={busy || loading} onClick={() => void registerAgain()}>
              Register this computer again
            </Button>
          }
        >
          This computer’s registration was revoked. Ads remain paused.
        </Notice>
      )}
      <DataTable columns={["Device", "Status", "Action"]}>
        {list?.items.map((device) => (
          <tr key={device.id}>
            <td>
              {device.label}
              <br />
              {platformName(device.platform)}
              {device.id === thisMac && " · This computer"}
            </td>
            <td>{device.revoked_at === null ? "Active" : "Revoked"}</td>
            <td>
              <Button
                variant="plain"
                aria-label={`Revoke ${device.label}`}
                disabled={busy || loading || device.revoked_at !== null}
                onClick={(event) => {
                  rowButton.current = event.currentTarget;
                  setRevoking(device);
                }}
              >
                Revoke
              </Button>
            </td>
          </tr>
        ))}
      </DataTable>
      {!loading && devices.alert === "" && list?.items.length === 0 && (
        <Text>No registered devices yet. Your computer registers when you start receiving ads.</Text>
      )}
      <Text>
        Revoking a registration stops its deliveries. If you do not recognize a device, also secure the email account you use to
        sign in. Recent revoked registrations remain listed.
      </Text>
      {revoking && (
        <Dialog className="modal" labelledBy="revoke-device-title" returnFocus={rowButton.current} close={() => !busy && setRevoking(null)}>
          <Heading id="revoke-device-title">{`Revoke ${revoking.label}?`}</Heading>
          <Text>Its current display will be cancelled and this registration will stop receiving ads.</Text>
          <div className="modal-actions">
            <Button autoFocus disabled={busy} onClick={() => setRevoking(null)}>
              Keep device
            </Button>
            <Button variant="danger" disabled={busy} onClick={() => void revoke(revoking)}>
              Revoke device
            </Button>
          </div>
        </Dialog>
      )}
    </Panel>
  );
}
