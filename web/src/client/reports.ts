// The delivery report and the campaign outcomes: the actions and the reading of their replies.
// A reply that is no object, carries an `error` or has no summary is a failure. Inside a readable
// one, every count and amount may arrive as a number or as a numeric text; anything else reads as
// 0, so that one odd field never hides the rest of the report.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export type ReportView = "advertiser" | "recipient";

export interface Amounts {
  completed: number;
  spend_micros: number;
  earnings_micros: number;
}

export interface DailyRecord extends Amounts {
  day: string;
  clicked: number;
}

export interface NamedAmounts extends Amounts {
  id: string;
  label: string;
}

export interface ModeAmounts extends Amounts {
  mode: string;
}

export interface Report {
  from: string;
  to: string;
  summary: Amounts & { clicked: number };
  daily: DailyRecord[];
  categories: NamedAmounts[];
  modes: ModeAmounts[];
  campaigns: NamedAmounts[];
  devices: NamedAmounts[];
  devices_lifetime: { id: string; label: string; completed: number }[];
}

export interface DeliveryOutcome {
  delivery_kind: string;
  completed: number;
  unique_reach: number;
  saved_offers: number;
  contact_requests: number;
  cash_spend_micros: number;
  promo_used_micros: number;
}

export interface Outcomes {
  summary: {
    unique_reach: number;
    saved_offers: number;
    contact_requests: number;
    cash_spend_micros: number;
    cost_per_paid_contact_micros: number | null;
    paid_contact_requests: number;
  };
  delivery: DeliveryOutcome[];
}

/** A count or amount as a number: numbers and numeric texts are read, anything else is 0. */
export function amount(value: unknown): number {
  const read = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(read) ? read : 0;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const records = (value: unknown) => (Array.isArray(value) ? value.filter(isRecord) : []);

function amounts(record: Record<string, unknown>): Amounts {
  return {
    completed: amount(record.completed),
    spend_micros: amount(record.spend_micros),
    earnings_micros: amount(record.earnings_micros),
  };
}

function named(idKey: string) {
  return (record: Record<string, unknown>): NamedAmounts => ({ id: text(record[idKey]), label: text(record.label), ...amounts(record) });
}

type Summarised = Record<string, unknown> & { summary: Record<string, unknown> };

/** The reply with its summary; one that is no object, carries an `error` or lacks the summary fails. */
function summarised(reply: unknown): Summarised {
  if (!isRecord(reply) || "error" in reply || !isRecord(reply.summary)) {
    throw new CommandError("The report could not be read. Retry in a moment.");
  }
  return reply as Summarised;
}

export function readReport(reply: unknown): Report {
  const { summary, from, to, daily, categories, modes, campaigns, devices, devices_lifetime } = summarised(reply);
  return {
    from: text(from),
    to: text(to),
    summary: { ...amounts(summary), clicked: amount(summary.clicked) },
    daily: records(daily).map((day) => ({ day: text(day.day), clicked: amount(day.clicked), ...amounts(day) })),
    categories: records(categories).map(named("category_id")),
    modes: records(modes).map((mode) => ({ mode: text(mode.mode), ...amounts(mode) })),
    campaigns: records(campaigns).map(named("campaign_id")),
    devices: records(devices).map(named("device_id")),
    devices_lifetime: records(devices_lifetime).map((device) => ({
      id: text(device.device_id),
      label: text(device.label),
      completed: amount(device.completed),
    })),
  };
}

export function readOutcomes(reply: unknown): Outcomes {
  const { summary, delivery } = summarised(reply);
  const cost = summary.cost_per_paid_contact_micros;
  return {
    summary: {
      unique_reach: amount(summary.unique_reach),
      saved_offers: amount(summary.saved_offers),
      contact_requests: amount(summary.contact_requests),
      cash_spend_micros: amount(summary.cash_spend_micros),
      cost_per_paid_contact_micros: cost === null || cost === undefined ? null : amount(cost),
      paid_contact_requests: amount(summary.paid_contact_requests),
    },
    delivery: records(delivery).map((row) => ({
      delivery_kind: text(row.delivery_kind),
      completed: amount(row.completed),
      unique_reach: amount(row.unique_reach),
      saved_offers: amount(row.saved_offers),
      contact_requests: amount(row.contact_requests),
      cash_spend_micros: amount(row.cash_spend_micros),
      promo_used_micros: amount(row.promo_used_micros),
    })),
  };
}

export interface ReportRequest {
  view: ReportView;
  from: string;
  to: string;
  campaignId: string | null;
}

export async function loadReport({ view, from, to, campaignId }: ReportRequest): Promise<Report> {
  const payload = view === "advertiser" && campaignId !== null ? { view, from, to, campaign_id: campaignId } : { view, from, to };
  return readReport(await api("ad_report", payload));
}

export async function loadOutcomes(from: string, to: string, campaignId: string | null): Promise<Outcomes> {
  const payload = campaignId === null ? { from, to } : { from, to, campaign_id: campaignId };
  return readOutcomes(await api("campaign_outcomes", payload));
}
