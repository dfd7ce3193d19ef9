// Default replies of the delivery engine's actions, enough for a whole display: "reserve"
// hands out the running, approved campaigns of routes/campaigns.mjs in turn, or else the
// stand-in's creatives in turn (a fresh placement id each time), "begin" answers
// "displaying", "heartbeat" answers "displaying" until the sequence set by
// POST /__control/display, which completes the display, "display_lease" authorises the
// menu-bar hold again, and "cancel" acknowledges. Placements are tracked only for the offer
// a click opens (offers.mjs): any placement id is accepted here, so that tests may script their
// own "reserve" replies. Each placement is recorded in the account's display history
// (earnings.mjs), where a completed paid display earns.
import { randomUUID } from 'node:crypto';
import { standInCreative } from '../creatives.mjs';
import { campaignCreative } from './campaigns.mjs';
import { ActionError } from './action_error.mjs';
import { moveDisplay, noteDisplay } from './earnings.mjs';
import { notePlacement } from './offers.mjs';
import { noteReservation, recordCompletedDisplay } from './reports.mjs';

const kDefaultScript = { completed_at_sequence: 3, display_lease_seconds: 30, lease_seconds: 30 };
let script = { ...kDefaultScript };
let reservations = 0;

function isCount(value) {
  return Number.isSafeInteger(value) && value >= 0;
}

// { completed_at_sequence?, display_lease_seconds?, lease_seconds? }: the heartbeat whose
// "sequence" reaches completed_at_sequence completes the display with display_lease_seconds;
// "display_lease" grants lease_seconds. Fields left out keep their value.
export function scriptDisplay(fields) {
  for (const [key, value] of Object.entries(fields ?? {})) {
    if (!(key in kDefaultScript)) throw new Error(`unknown display setting "${key}"`);
    if (!isCount(value)) throw new Error(`"${key}" must be an unsigned integer`);
  }
  script = { ...script, ...fields };
  return script;
}

export function resetDelivery() {
  script = { ...kDefaultScript };
  reservations = 0;
}

export const deliveryActions = {
  reserve: ({ origin, account, payload }) => {
    const creative = campaignCreative(origin) ?? standInCreative(reservations++, origin);
    const placement = { id: randomUUID(), creative };
    notePlacement(placement.id, placement.creative.id);
    noteDisplay(account.id, placement.id, placement.creative);
    noteReservation(placement.id, { mode: payload?.mode === 'card' ? 'card' : 'menu', device_id: payload?.device_id ?? null,
      campaign_id: placement.creative.id, campaign_label: placement.creative.headline });
    return { placement };
  },
  begin: ({ account, payload }) => {
    moveDisplay(account.id, payload?.placement_id, 'displaying');
    return { state: 'displaying' };
  },
  heartbeat: ({ account, payload }) => {
    if (!isCount(payload?.sequence)) throw new ActionError(400, 'invalid_request');
    if (payload.sequence < script.completed_at_sequence) return { state: 'displaying' };
    moveDisplay(account.id, payload.placement_id, 'completed');
    recordCompletedDisplay(account.id, payload.placement_id);
    return { state: 'completed', display_lease_seconds: script.display_lease_seconds };
  },
  display_lease: () => ({ authorized: true, lease_seconds: script.lease_seconds }),
  cancel: ({ account, payload }) => {
    moveDisplay(account.id, payload?.placement_id, 'cancelled');
    return { cancelled: true };
  },
};
