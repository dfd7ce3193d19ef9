// Default replies of the device actions, over the registrations of each account: enabling
// delivery registers this Mac ("register_device" {id, label, platform}), the workspace lists
// them ("devices" {current_device_id}) and revokes one ("revoke_device" {id}), and a device
// reset asks whether this Mac's registration was revoked ("device_status" {id}). A revoked
// registration stays listed and cannot be registered again (a reset gives the Mac a new id);
// a new one beyond kDeviceLimit active ones is refused.
import { nowSeconds } from '../clock.mjs';
import { ActionError } from './action_error.mjs';

const kDeviceLimit = 5;
const registrations = new Map(); // user id -> Map(device id -> registration), oldest first

function registrationsOf(account) {
  if (!registrations.has(account.id)) registrations.set(account.id, new Map());
  return registrations.get(account.id);
}

function activeCount(devices) {
  return [...devices.values()].filter((d) => d.revoked_at === null).length;
}

function known(account, id) {
  const device = typeof id === 'string' ? registrationsOf(account).get(id) : undefined;
  if (!device) throw new ActionError(404, 'device_unavailable');
  return device;
}

export function resetDevices() {
  registrations.clear();
}

// The label the account registered that device with, or the empty text.
export function deviceLabel(userId, deviceId) {
  return registrations.get(userId)?.get(deviceId)?.label ?? '';
}

export const deviceActions = {
  register_device: ({ account, payload }) => {
    const id = payload?.id;
    if (typeof id !== 'string') return { device_id: null };
    const devices = registrationsOf(account);
    const device = devices.get(id);
    if (device?.revoked_at) throw new ActionError(409, 'device_unavailable');
    if (!device) {
      if (activeCount(devices) >= kDeviceLimit) throw new ActionError(409, 'device_limit');
      devices.set(id, { id, label: String(payload.label ?? 'My Mac'),
        platform: String(payload.platform ?? 'macos'), revoked_at: null });
    }
    return { device_id: id };
  },
  devices: ({ account, payload }) => {
    const devices = registrationsOf(account);
    const current = devices.get(payload?.current_device_id);
    return { active_count: activeCount(devices), limit: kDeviceLimit,
      current: current ? { ...current } : null,
      items: [...devices.values()].reverse().map((d) => ({ ...d })) };
  },
  revoke_device: ({ account, payload }) => {
    const device = known(account, payload?.id);
    device.revoked_at ??= new Date(nowSeconds() * 1000).toISOString();
    return {};
  },
  device_status: ({ account, payload }) => {
    const { id, revoked_at } = known(account, payload?.id);
    return { id, revoked_at };
  },
};
