// Dates of the money histories: the workspace's date display, or a word for a time that does not parse.
import { localDateTime } from "../design";

export function historyDate(value: unknown): string {
  return localDateTime(value) ?? "Date unavailable";
}
