// The name proposed for a new authenticator and the rule a chosen name must meet.
export const NAME_LIMIT = 60;
const BASE = "Authenticator";

/** "Authenticator", else the first free "Authenticator N" (2 to 99), else one named by today's UTC date. */
export function defaultAuthenticatorName(names: readonly (string | null)[], nowMs: number): string {
  const taken = new Set(names.filter((name): name is string => name !== null).map((name) => name.trim()));
  if (!taken.has(BASE)) return BASE;
  for (let number = 2; number <= 99; number += 1) {
    if (!taken.has(`${BASE} ${number}`)) return `${BASE} ${number}`;
  }
  return `${BASE} ${new Date(nowMs).toISOString().slice(0, 10)}`;
}

/** The name as it is sent: trimmed and cut to the limit. */
export function cleanName(name: string): string {
  return name.trim().slice(0, NAME_LIMIT);
}
