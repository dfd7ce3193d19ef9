// Recording displays in the ledger (../ledger.mjs), with what the other areas know of them: the
// campaign's owner, headline, category, funding and remaining budget (routes/campaigns.mjs; for
// a campaign not held there, such as the stand-in's own creatives, what the caller names, paid
// unless it says "promo"), the owner's price and category labels (routes/account.mjs), the
// label the recipient registered the device with (routes/devices.mjs) and the recipient's
// holding period for earnings. A display is recorded when a heartbeat completes a reserved
// placement (the reservation gives its mode, device and campaign), or added with
// POST /__control/displays (the development seed adds its displays the same way) on a placement
// of its own, whose offer opens.
import { randomUUID } from 'node:crypto';
import { nowSeconds } from '../clock.mjs';
import { displayCharge, ledgerEntries, recordEntry } from '../ledger.mjs';
import { accountSettings, categoryLabel, pricePerThousand } from './account.mjs';
import { campaignFacts } from './campaigns.mjs';
import { deviceLabel } from './devices.mjs';
import { noteRecordedDisplay } from './earnings.mjs';
import { notePlacement } from './offers.mjs';

const kDay = 86_400;
const kTexts = ['recipient', 'owner', 'campaign_id', 'campaign_label', 'category_id', 'category_label',
  'device_id', 'device_label'];

const reservations = new Map(); // placement id -> { mode, device_id, campaign_id, campaign_label }

export function resetDisplays() {
  reservations.clear();
}

function record({ recipient, placement_id: placementId, campaign_id: campaignId = null, campaign_label: label = '',
  owner = null, delivery_kind: funding = 'paid', category_id: category = 'uncategorized', category_label: categoryText = '',
  mode = 'menu', device_id: deviceId = null, device_label: deviceText = '', clicked = 0, at }) {
  const campaign = campaignFacts(campaignId) ??
    { owner, headline: label, category_id: category, funding, remaining_micros: Infinity };
  const charge = displayCharge({ funding: campaign.funding, cpmMicros: pricePerThousand(campaign.owner),
    remainingMicros: campaign.remaining_micros });
  const holding = accountSettings(recipient).pending_seconds ?? 604_800;
  return recordEntry({ placement_id: placementId, recipient, owner: campaign.owner, campaign_id: campaignId,
    campaign_label: campaign.headline, category_id: campaign.category_id,
    category_label: categoryLabel(campaign.owner, campaign.category_id) || categoryText, mode,
    device_id: deviceId, device_label: deviceLabel(recipient, deviceId) || deviceText, at, clicked, ...charge,
    available_after: charge.earning_micros > 0 ? at + holding : null });
}

// A placement handed out by "reserve": { mode, device_id, campaign_id, campaign_label }.
export function noteReservation(placementId, fields) {
  reservations.set(placementId, fields);
}

// A heartbeat completed the display of a reserved placement for `recipient`.
export function recordCompletedDisplay(recipient, placementId) {
  const reserved = reservations.get(placementId);
  if (!reserved) return;
  reservations.delete(placementId);
  record({ recipient, placement_id: placementId, ...reserved, at: nowSeconds() });
}

function checkDisplay(display) {
  if (display === null || typeof display !== 'object') throw new Error('a display is an object');
  const { days_ago: daysAgo = 0, delivery_kind: kind, mode, clicked, ...texts } = display;
  for (const [key, value] of Object.entries(texts)) {
    if (!kTexts.includes(key)) throw new Error(`unknown display field "${key}"`);
    if (typeof value !== 'string' && !(value === null && key !== 'recipient')) {
      throw new Error(`"${key}" must be a text`);
    }
  }
  if (typeof texts.recipient !== 'string') throw new Error('"recipient" is required');
  if (!Number.isSafeInteger(daysAgo) || daysAgo < 0) throw new Error('"days_ago" must be a whole number of days');
  if (![undefined, 'paid', 'promo'].includes(kind)) throw new Error('"delivery_kind" is paid or promo');
  if (![undefined, 'menu', 'card'].includes(mode)) throw new Error('"mode" is menu or card');
  if (![undefined, 0, 1].includes(clicked)) throw new Error('"clicked" is 0 or 1');
}

// POST /__control/displays {displays: [{recipient, owner?, days_ago?, campaign_id?, ...}]}:
// displays recorded as if they had completed `days_ago` whole days before now; a campaign held
// in routes/campaigns.mjs gives its own owner, headline, category and funding, a registered
// device its own label. Nothing is recorded unless every display is well formed.
export function addDisplays({ displays: added } = {}) {
  if (!Array.isArray(added)) throw new Error('"displays" must be a list');
  added.forEach(checkDisplay);
  for (const { days_ago: daysAgo = 0, ...fields } of added) {
    const placement = randomUUID();
    if (typeof fields.campaign_id === 'string') notePlacement(placement, fields.campaign_id);
    noteRecordedDisplay(record({ ...fields, placement_id: placement, at: nowSeconds() - daysAgo * kDay }));
  }
  return { displays: ledgerEntries().length };
}
