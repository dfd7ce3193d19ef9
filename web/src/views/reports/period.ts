// Report periods in whole UTC days, and the days of a reply's period that the chart draws.
const DAY_MS = 86_400_000;
const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The longest period the backend answers; a reply claiming more is not drawn. */
export const MAX_CHART_DAYS = 93;

export const PERIODS = [
  { days: 7, label: "Last 7 days" },
  { days: 30, label: "Last 30 days" },
  { days: 90, label: "Last 90 days" },
] as const;

export type PeriodDays = (typeof PERIODS)[number]["days"];

/** A UTC day as its four-digit year, month and day joined by hyphens. */
export function utcDate(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

/** The period of `days` UTC days that ends today (UTC), today included. */
export function reportPeriod(nowMs: number, days: number): { from: string; to: string } {
  const today = Math.floor(nowMs / DAY_MS) * DAY_MS;
  return { from: utcDate(today - (days - 1) * DAY_MS), to: utcDate(today) };
}

/** The instant a date text names, or null unless it is a real calendar date in that form. */
function dayStart(date: string): number | null {
  const parts = DATE.exec(date);
  if (!parts) return null;
  const ms = Date.UTC(Number(parts[1]), Number(parts[2]) - 1, Number(parts[3]));
  return utcDate(ms) === date ? ms : null;
}

/**
 * Every UTC day from `from` to `to` inclusive, or null when the period is unreadable, inverted or
 * longer than the backend ever answers: a malformed reply must not make the page draw millions of
 * bars.
 */
export function periodDays(from: string, to: string): string[] | null {
  const start = dayStart(from);
  const end = dayStart(to);
  if (start === null || end === null) return null;
  const count = Math.round((end - start) / DAY_MS) + 1;
  if (count < 1 || count > MAX_CHART_DAYS) return null;
  return Array.from({ length: count }, (_, index) => utcDate(start + index * DAY_MS));
}
