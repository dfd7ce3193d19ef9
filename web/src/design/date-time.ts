// The workspace's date display wherever a view has no format of its own: the person's local
// medium date and short time ("Dec 16, 2026, 7:52 PM" in English).
const LOCAL_DATE_TIME = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

/** The time text as local medium date and short time, or null when it is not a time. */
export function localDateTime(value: unknown): string | null {
  const time = typeof value === "string" ? Date.parse(value) : Number.NaN;
  return Number.isNaN(time) ? null : LOCAL_DATE_TIME.format(time);
}
