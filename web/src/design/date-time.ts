// The workspace's date display wherever a view has no format of its own: the person's local
// medium date and short time ("Dec 16, 2026, 7:52 PM" in English), or where only the day counts,
// the same date alone ("Dec 16, 2026").
const LOCAL_DATE_TIME = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });
const LOCAL_DATE = new Intl.DateTimeFormat(undefined, { dateStyle: "medium" });

const parsed = (value: unknown) => (typeof value === "string" ? Date.parse(value) : Number.NaN);

/** The time text as local medium date and short time, or null when it is not a time. */
export function localDateTime(value: unknown): string | null {
  const time = parsed(value);
  return Number.isNaN(time) ? null : LOCAL_DATE_TIME.format(time);
}

/** The time text's local date, medium, or null when it is not a time. */
export function localDate(value: unknown): string | null {
  const time = parsed(value);
  return Number.isNaN(time) ? null : LOCAL_DATE.format(time);
}
