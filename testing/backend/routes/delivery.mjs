// Default replies of the delivery engine's actions, enough for a whole display: "reserve"
// hands out the running, approved campaigns of routes/campaigns.mjs in turn, or else the
// stand-in's creatives in turn (a fresh placement id each time), "begin" answers
// "displaying", "heartbeat" answers "displaying" until the sequence set by
// POST /__control/display, which completes the display, "display_lease" authorises the
// menu-bar hold again, and "cancel" acknowledges. Any placement id is accepted, so that tests
// may script their own "reserve" replies. Each placement joins the account's display history
// (earnings.mjs), and its completion is recorded in the ledger (displays.mjs), from which its
// cost, its earning and the reports follow.
//
// What the service records of each placement these defaults answered is kept for
// GET /__control/displays, in order of first sight: the heartbeat sequences received, and the
// display recorded once, by the first completing heartbeat; a completing heartbeat sent again
// (its reply lost) answers the same and records nothing more, and a cancel is noted with whether
// it came after the completion.
import { randomUUID } from 'node:crypto';
import { standInCreative } from '../creatives.mjs';
import { campaignCreative, campaignFacts } from './campaigns.mjs';
import { ActionError } from './action_error.mjs';
import { noteReservation, recordCompletedDisplay } from './displays.mjs';
import { moveDisplay, noteDisplay } from './earnings.mjs';
import { notePlacement } from './offers.mjs';

const kDefaultScript = { completed_at_sequence: 3, display_lease_seconds: 30, lease_seconds: 30 };
let script = { ...kDefaultScript };
let reservations = 0;
const displays = new Map(); // placement id -> its record (below)

function displayOf(placementId) {
  const id = typeof placementId === 'string' ? placementId : null;
  if (!displays.has(id)) {
    displays.set(id, { placement_id: id, reserved: false, begun: 0, sequences: [],
      recorded: false, cancels: 0, cancelled_after_completion: false, leases: 0 });
  }
  return displays.get(id);
}

// The records, oldest first.
export function displayRecords() {
  return [...displays.values()];
}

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
  displays.clear();
}

export const deliveryActions = {
  reserve: ({ origin, account, payload }) => {
    const creative = campaignCreative(origin) ?? standInCreative(reservations++, origin);
    const placement = { id: randomUUID(), creative };
    notePlacement(placement.id, creative.id);
    noteDisplay(account.id, placement.id,
      { headline: creative.headline, delivery_kind: campaignFacts(creative.id)?.funding ?? 'paid' });
    noteReservation(placement.id, { mode: payload?.mode === 'card' ? 'card' : 'menu',
      device_id: typeof payload?.device_id === 'string' ? payload.device_id : null,
      campaign_id: creative.id, campaign_label: creative.headline });
    displayOf(placement.id).reserved = true;
    return { placement };
  },
  begin: ({ account, payload }) => {
    moveDisplay(account.id, payload?.placement_id, 'displaying');
    displayOf(payload?.placement_id).begun += 1;
    return { state: 'displaying' };
  },
  heartbeat: ({ account, payload }) => {
    if (!isCount(payload?.sequence)) throw new ActionError(400, 'invalid_request');
    const display = displayOf(payload.placement_id);
    display.sequences.push(payload.sequence);
    if (payload.sequence < script.completed_at_sequence) return { state: 'displaying' };
    if (!display.recorded) {
      moveDisplay(account.id, payload.placement_id, 'completed');
      recordCompletedDisplay(account.id, payload.placement_id);
    }
    display.recorded = true;
    return { state: 'completed', display_lease_seconds: script.display_lease_seconds };
  },
  display_lease: ({ payload }) => {
    displayOf(payload?.placement_id).leases += 1;
    return { authorized: true, lease_seconds: script.lease_seconds };
  },
  cancel: ({ account, payload }) => {
    moveDisplay(account.id, payload?.placement_id, 'cancelled');
    const display = displayOf(payload?.placement_id);
    display.cancels += 1;
    if (display.recorded) display.cancelled_after_completion = true;
    return { cancelled: true };
  },
};
