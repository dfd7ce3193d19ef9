// A failure can arrive as a string, an Error, a plain object or anything else a promise rejects
// with. It is turned into one text here so that nothing ever shows "[object Object]".

function ownText(value: unknown): string | null {
  if (typeof value === "string") return value;
  if (value instanceof Error) return value.message;
  if (value !== null && typeof value === "object") {
    const record = value as Record<string, unknown>;
    for (const key of ["message", "error", "error_description", "msg"]) {
      if (typeof record[key] === "string" && record[key] !== "") return record[key] as string;
    }
  }
  return null;
}

/** The text of a failure that says nothing more: a transport failure, an unreadable reply. */
export const NOT_COMPLETED_TEXT = "The operation could not be completed.";

/** The text of any rejection reason. */
export function reasonText(reason: unknown): string {
  const text = ownText(reason);
  if (text !== null) return text;
  if (reason === null || reason === undefined) return NOT_COMPLETED_TEXT;
  try {
    const json = JSON.stringify(reason);
    if (json !== undefined && json !== "{}") return json;
  } catch {
    // Cyclic or otherwise unserialisable: fall through to the generic text.
  }
  return typeof reason === "object" ? NOT_COMPLETED_TEXT : String(reason);
}

/** A rejection of a native command or backend action; `message` is the text to map or show. */
export class CommandError extends Error {
  constructor(text: string) {
    super(text);
    this.name = "CommandError";
  }
}

/** The reason as a `CommandError`, converted once. */
export function toCommandError(reason: unknown): CommandError {
  return reason instanceof CommandError ? reason : new CommandError(reasonText(reason));
}
