// Shape tests shared by the reply checks of the area modules.

/** A plain JSON object (not null, not an array). */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** How many characters (code points) a text holds. */
export function codePoints(text: string): number {
  return [...text].length;
}
