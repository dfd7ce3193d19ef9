// The workspace's tabs: their order in the sidebar and the search, their icons, and the first tab
// chosen from the page address.
import type { IconName, NavigationEntry } from "../design";

export const TABS = ["Overview", "Offers", "Campaigns", "Earnings", "Reports", "Preferences", "Support"] as const;
export type Tab = (typeof TABS)[number];

/** Preferences is reached through the profile button, so it is not listed. */
export const NAVIGATION: readonly NavigationEntry[] = [
  { name: "Overview", icon: "overview", description: "Your workspace and ad delivery" },
  { name: "Offers", icon: "campaign", description: "Saved offers and private advertiser contact" },
  { name: "Campaigns", icon: "campaign", description: "Create ads, manage campaigns and budgets" },
  { name: "Earnings", icon: "wallet", description: "Balances, display history and withdrawals" },
  { name: "Reports", icon: "overview", description: "Delivery, categories, devices and campaign results" },
  { name: "Support", icon: "info", description: "Help, reports and account data" },
];

export function isTab(name: string): name is Tab {
  return (TABS as readonly string[]).includes(name);
}

export function tabIcon(tab: Tab): IconName {
  return NAVIGATION.find((entry) => entry.name === tab)?.icon ?? "settings";
}

/** The `tab` query value when it names a tab exactly (case included), else Overview. */
export function initialTab(search: string): Tab {
  const wanted = new URLSearchParams(search).get("tab");
  return wanted !== null && isTab(wanted) ? wanted : "Overview";
}
