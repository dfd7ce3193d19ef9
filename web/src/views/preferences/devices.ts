// The device registrations of the account, checked before the devices section reads them.
import { CommandError } from "../../bridge/reason-text";
import { api } from "../../client/api";
import { isRecord } from "../../client/records";

export interface DeviceItem {
  id: string;
  label: string;
  platform: string;
  revoked_at: string | null;
}

export interface DeviceList {
  active_count: number;
  limit: number;
  current: { revoked_at: string | null } | null;
  items: DeviceItem[];
}

export const INVALID_DEVICES = "Invalid devices response.";

const isCount = (value: unknown): value is number => Number.isSafeInteger(value) && (value as number) >= 0;
const isRevokedAt = (value: unknown): value is string | null => value === null || typeof value === "string";

function readItem(value: unknown): DeviceItem {
  if (
    !isRecord(value) ||
    typeof value.id !== "string" ||
    typeof value.label !== "string" ||
    typeof value.platform !== "string" ||
    !isRevokedAt(value.revoked_at)
  ) {
    throw new CommandError(INVALID_DEVICES);
  }
  return { id: value.id, label: value.label, platform: value.platform, revoked_at: value.revoked_at };
}

export function readDeviceList(reply: unknown): DeviceList {
  if (!isRecord(reply) || !isCount(reply.active_count) || !isCount(reply.limit) || !Array.isArray(reply.items)) {
    throw new CommandError(INVALID_DEVICES);
  }
  const current = reply.current;
  if (!(current === null || (isRecord(current) && isRevokedAt(current.revoked_at)))) throw new CommandError(INVALID_DEVICES);
  return {
    active_count: reply.active_count,
    limit: reply.limit,
    current: current === null ? null : { revoked_at: current.revoked_at as string | null },
    items: reply.items.map(readItem),
  };
}

export async function loadDevices(currentDeviceId: string | null): Promise<DeviceList> {
  return readDeviceList(await api("devices", { current_device_id: currentDeviceId }));
}

export async function revokeDevice(id: string): Promise<void> {
  await api("revoke_device", { id });
}

export const platformName = (platform: string) => (platform === "macos" ? "macOS" : platform);
