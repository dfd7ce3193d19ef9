// Texts that mean the backend or this build does not offer an action at all.
const NOT_OFFERED: ReadonlySet<string> = new Set([
  "Unknown command.",
  "Unsupported command.",
  "This action is not part of the interactive demo.",
]);

export function isNotOffered(text: string): boolean {
  return NOT_OFFERED.has(text);
}
