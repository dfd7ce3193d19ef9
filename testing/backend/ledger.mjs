// The ledger of recorded displays: one entry per display the run recorded (completed through
// the delivery actions, added with POST /__control/displays or by the development seed; see
// routes/displays.mjs), from which the campaign figures, both report views, the earnings with
// their history and the account export are all derived. Entries are never changed.
//
// The rate rule: a display costs the advertiser its campaign's price per 1,000 displays divided
// by 1,000; the recipient of a paid display earns half of that; a promo (launch-credit)
// display draws on the credit and earns nothing; a display that the campaign's remaining
// budget (or credit) no longer pays for is a free repeat ("bonus"), which costs and earns
// nothing.

let entries = []; // oldest first: { placement_id, recipient, owner, campaign_id, campaign_label,
//                   category_id, category_label, mode, device_id, device_label, at, clicked,
//                   delivery_kind, cost_micros, earning_micros, available_after }
const opened = new Set(); // placements whose offer was opened: their displays count as clicked

export function resetLedger() {
  entries = [];
  opened.clear();
}

// "offer_open" of a placement: a click request of its display, recorded before or after it.
export function noteOfferOpened(placementId) {
  opened.add(placementId);
}

// One display's price at `cpmMicros` per 1,000.
export function displayCost(cpmMicros) {
  return Math.floor(cpmMicros / 1000);
}

// What a display of a campaign funded by `funding` ("paid" or "promo") costs and
// earns at `cpmMicros`, with `remainingMicros` left of its budget.
export function displayCharge({ funding, cpmMicros, remainingMicros }) {
  const cost = displayCost(cpmMicros);
  if (remainingMicros < cost) return { delivery_kind: 'bonus', cost_micros: 0, earning_micros: 0 };
  return { delivery_kind: funding, cost_micros: cost,
    earning_micros: funding === 'paid' ? Math.floor(cost / 2) : 0 };
}

export function recordEntry(fields) {
  const entry = Object.freeze({ ...fields });
  entries.push(entry);
  return entry;
}

// The entries `keep` accepts, oldest first.
export function ledgerEntries(keep = () => true) {
  return entries.filter(keep)
    .map((e) => (opened.has(e.placement_id) && !e.clicked ? { ...e, clicked: 1 } : e));
}

export function ledgerEntry(placementId) {
  return entries.find((e) => e.placement_id === placementId);
}

// A campaign's recorded displays and what they cost it.
export function campaignTotals(campaignId) {
  const shown = ledgerEntries((e) => e.campaign_id === campaignId);
  return { impressions: shown.length, spent_micros: shown.reduce((sum, e) => sum + e.cost_micros, 0) };
}
