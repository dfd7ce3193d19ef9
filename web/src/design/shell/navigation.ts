import type { IconName } from "../icons/glyphs";

export interface NavigationEntry {
  name: string;
  icon: IconName;
  description: string;
}

/** Entries whose name and description contain the trimmed query, ignoring case. */
export function matchEntries(entries: readonly NavigationEntry[], query: string): NavigationEntry[] {
  const needle = query.trim().toLowerCase();
  return entries.filter((entry) => `${entry.name} ${entry.description}`.toLowerCase().includes(needle));
}
