// The delivery report and the campaign outcomes, computed from the displays recorded in the
// run: a display completed through the delivery actions (the placement's reservation gives its
// mode and device) or one added with POST /__control/displays. "ad_report" answers the
// advertiser's view (displays of the account's campaigns) or the recipient's (displays the
// account received) over whole UTC days, and refuses an inverted or unreadable period or one
// longer than 93 days with 400 "report_range_invalid", as the hosted function does.
import { isoTime, nowSeconds } from '../clock.mjs';
import { ActionError } from './action_error.mjs';

const kDay = 86_400;
const kMaxDays = 93;
const kSpendPerDisplay = 2_000; // micros: the price of one display at 2 euros per thousand
const kEarningPerDisplay = 1_000;

const reservations = new Map(); // placement id -> { mode, device_id, campaign_id, campaign_label }
let displays = []; // { recipient, owner, campaign_id, campaign_label, category_id, category_label,
//                     mode, device_id, device_label, at, delivery_kind, clicked, spend_micros,
//                     earnings_micros }

export function resetReports() {
  reservations.clear();
  displays = [];
}

export function noteReservation(placementId, fields) {
  reservations.set(placementId, fields);
}

function display(fields) {
  return {
    owner: null, campaign_id: null, campaign_label: '', category_id: 'uncategorized', category_label: '',
    mode: 'menu', device_id: null, device_label: '', at: nowSeconds(), delivery_kind: 'paid', clicked: 0,
    spend_micros: kSpendPerDisplay, earnings_micros: kEarningPerDisplay, ...fields,
  };
}

// A heartbeat completed the display of a reserved placement for `recipient`.
export function recordCompletedDisplay(recipient, placementId) {
  const reserved = reservations.get(placementId);
  if (!reserved) return;
  reservations.delete(placementId);
  displays.push(display({ recipient, ...reserved }));
}

// POST /__control/displays {displays: [{recipient, owner?, days_ago?, ...fields}]}: displays
// recorded as if they had completed `days_ago` whole days before now.
export function addDisplays({ displays: added } = {}) {
  if (!Array.isArray(added)) throw new Error('"displays" must be a list');
  for (const { days_ago: daysAgo = 0, ...fields } of added) {
    if (typeof fields.recipient !== 'string') throw new Error('"recipient" is required');
    if (!Number.isSafeInteger(daysAgo) || daysAgo < 0) throw new Error('"days_ago" must be a whole number of days');
    displays.push(display({ ...fields, at: nowSeconds() - daysAgo * kDay }));
  }
  return { displays: displays.length };
}

function dayStart(date) {
  if (typeof date !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(date)) return null;
  const ms = Date.parse(`${date}T00:00:00Z`);
  return Number.isNaN(ms) || isoTime(ms / 1000).slice(0, 10) !== date ? null : ms / 1000;
}

function period(payload) {
  const from = dayStart(payload?.from);
  const to = dayStart(payload?.to);
  if (from === null || to === null || to < from || (to - from) / kDay + 1 > kMaxDays) {
    throw new ActionError(400, 'report_range_invalid');
  }
  return { from, end: to + kDay, fromText: payload.from, toText: payload.to };
}

function selected(account, payload, view) {
  const { from, end } = period(payload);
  const campaign = typeof payload.campaign_id === 'string' ? payload.campaign_id : null;
  return displays.filter((d) => d.at >= from && d.at < end &&
    (view === 'advertiser' ? d.owner === account.id && (campaign === null || d.campaign_id === campaign)
      : d.recipient === account.id));
}

function totals(list) {
  return {
    completed: list.length,
    clicked: list.reduce((sum, d) => sum + d.clicked, 0),
    spend_micros: list.reduce((sum, d) => sum + d.spend_micros, 0),
    earnings_micros: list.reduce((sum, d) => sum + d.earnings_micros, 0),
  };
}

function grouped(list, key, describe) {
  const groups = new Map();
  for (const d of list) groups.set(d[key], [...(groups.get(d[key]) ?? []), d]);
  return [...groups.values()].map((group) => {
    const { clicked, ...amounts } = totals(group);
    return { ...describe(group[0]), ...amounts };
  });
}

const day = (d) => isoTime(d.at).slice(0, 10);

function adReport({ account, payload }) {
  const view = payload?.view;
  if (view !== 'advertiser' && view !== 'recipient') throw new ActionError(400, 'invalid_request');
  const list = selected(account, payload, view);
  const daily = new Map();
  for (const d of list) daily.set(day(d), [...(daily.get(day(d)) ?? []), d]);
  const report = {
    from: payload.from,
    to: payload.to,
    summary: totals(list),
    daily: [...daily.entries()].sort(([a], [b]) => a.localeCompare(b)).map(([date, group]) => ({ day: date, ...totals(group) })),
    categories: grouped(list, 'category_id', (d) => ({ category_id: d.category_id, label: d.category_label })),
    modes: grouped(list, 'mode', (d) => ({ mode: d.mode })),
  };
  if (view === 'advertiser') {
    report.campaigns = grouped(list, 'campaign_id', (d) => ({ campaign_id: d.campaign_id, label: d.campaign_label }));
  } else {
    report.devices = grouped(list, 'device_id', (d) => ({ device_id: d.device_id, label: d.device_label }));
    const lifetime = displays.filter((d) => d.recipient === account.id);
    report.devices_lifetime = grouped(lifetime, 'device_id', (d) => ({ device_id: d.device_id, label: d.device_label }))
      .map(({ device_id, label, completed }) => ({ device_id, label, completed }));
  }
  return report;
}

function outcomes(list) {
  const paid = list.filter((d) => d.delivery_kind === 'paid');
  const cash = paid.reduce((sum, d) => sum + d.spend_micros, 0);
  const reach = (group) => new Set(group.map((d) => d.recipient)).size;
  // No saves or contact requests are attributed to displays here.
  return {
    summary: { unique_reach: reach(list), saved_offers: 0, contact_requests: 0, cash_spend_micros: cash,
      cost_per_paid_contact_micros: null, paid_contact_requests: 0 },
    delivery: grouped(list, 'delivery_kind', (d) => ({ delivery_kind: d.delivery_kind })).map((row) => {
      const group = list.filter((d) => d.delivery_kind === row.delivery_kind);
      const cashRow = row.delivery_kind === 'paid' ? row.spend_micros : 0;
      return { delivery_kind: row.delivery_kind, completed: row.completed, unique_reach: reach(group),
        saved_offers: 0, contact_requests: 0, cash_spend_micros: cashRow,
        promo_used_micros: row.delivery_kind === 'promo' ? row.spend_micros : 0 };
    }),
  };
}

export const reportActions = {
  ad_report: adReport,
  campaign_outcomes: ({ account, payload }) => outcomes(selected(account, payload ?? {}, 'advertiser')),
};

// The displays an account received (for the export), oldest first.
export function displaysReceived(userId) {
  return displays.filter((d) => d.recipient === userId).map((d) => ({
    completed_at: isoTime(d.at), campaign_id: d.campaign_id, headline: d.campaign_label, mode: d.mode,
    device_id: d.device_id, delivery_kind: d.delivery_kind, earnings_micros: d.earnings_micros,
  }));
}
