// Shape tests shared by the reply checks of the area modules, and the field readers of the lists
// they read item by item: a field of another type than the one read counts as absent.

/** A plain JSON object (not null, not an array). */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** How many characters (code points) a text holds. */
export function codePoints(text: string): number {
  return [...text].length;
}

/** A text field, or undefined when it is none. */
export function textField(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

/** An amount in micros (a safe integer), or undefined when it is none. */
export function microsValue(value: unknown): number | undefined {
  return Number.isSafeInteger(value) ? (value as number) : undefined;
}

export type FieldKind = "text" | "number" | "record";

const OF_KIND: Readonly<Record<FieldKind, (value: unknown) => boolean>> = {
  text: (value) => typeof value === "string",
  number: (value) => typeof value === "number" && Number.isFinite(value),
  record: isRecord,
};

/** The record without those of the named fields that are not of their kind; other fields stay. */
export function keepFieldsOfKind(record: Record<string, unknown>, kinds: Readonly<Record<string, FieldKind>>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(record).filter(([field, value]) => !Object.hasOwn(kinds, field) || OF_KIND[kinds[field]](value)));
}
