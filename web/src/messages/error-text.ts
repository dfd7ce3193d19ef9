// The texts a person reads for a failure or an engine message.
import { reasonText } from "../bridge/reason-text";
import { ERROR_MAP } from "./error-map";
import { STATUS_MAP } from "./status-map";

const NETWORK_FAILURE = /failed to fetch|networkerror|load failed/i;

export const NETWORK_TEXT = "Could not reach the service. Check your connection and retry.";
export const CONFIGURATION_TEXT = "This feature is not available yet. Please try again later.";

function lookup(map: Readonly<Record<string, string>>, key: string): string | undefined {
  return Object.hasOwn(map, key) ? map[key] : undefined;
}

/** The sentence shown for an error or plain text. */
export function errorText(reason: unknown): string {
  const message = reasonText(reason);
  const mapped = lookup(ERROR_MAP, message);
  if (mapped !== undefined) return mapped;
  if (NETWORK_FAILURE.test(message)) return NETWORK_TEXT;
  if (message === "Service configuration is incomplete.") return CONFIGURATION_TEXT;
  return message;
}

/** The status line for an engine message or waiting reason. */
export function statusText(message: string): string {
  return lookup(STATUS_MAP, message) ?? errorText(message);
}
