// What the tab's storage holds under a key, read as a JSON object; anything else is no record.

/** The stored JSON object, or null when the text is missing, unreadable or not an object. */
export function storedRecord(text: string | null): Record<string, unknown> | null {
  try {
    const stored: unknown = JSON.parse(text ?? "null");
    return typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}
