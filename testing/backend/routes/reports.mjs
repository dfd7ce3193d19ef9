// The delivery report and the campaign outcomes, computed from the displays recorded in the
// ledger (../ledger.mjs; routes/displays.mjs records them). "ad_report" answers the
// advertiser's view (displays of the account's campaigns, with what they cost) or the
// recipient's (displays the account received, with what they earned) over whole UTC days, and
// refuses an inverted or unreadable period or one longer than 93 days with 400
// "report_range_invalid", as the hosted function does.
import { isoTime } from '../clock.mjs';
import { ledgerEntries } from '../ledger.mjs';
import { ActionError } from './action_error.mjs';

const kDay = 86_400;
const kMaxDays = 93;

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
  return ledgerEntries((d) => d.at >= from && d.at < end &&
    (view === 'advertiser' ? d.owner === account.id && (campaign === null || d.campaign_id === campaign)
      : d.recipient === account.id));
}

function totals(list) {
  return {
    completed: list.length,
    clicked: list.reduce((sum, d) => sum + d.clicked, 0),
    spend_micros: list.reduce((sum, d) => sum + d.cost_micros, 0),
    earnings_micros: list.reduce((sum, d) => sum + d.earning_micros, 0),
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
    const lifetime = ledgerEntries((d) => d.recipient === account.id);
    report.devices_lifetime = grouped(lifetime, 'device_id', (d) => ({ device_id: d.device_id, label: d.device_label }))
      .map(({ device_id, label, completed }) => ({ device_id, label, completed }));
  }
  return report;
}

function outcomes(list) {
  const paid = list.filter((d) => d.delivery_kind === 'paid');
  const cash = paid.reduce((sum, d) => sum + d.cost_micros, 0);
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
  return ledgerEntries((d) => d.recipient === userId).map((d) => ({
    completed_at: isoTime(d.at), campaign_id: d.campaign_id, headline: d.campaign_label, mode: d.mode,
    device_id: d.device_id, delivery_kind: d.delivery_kind, earnings_micros: d.earning_micros,
  }));
}
