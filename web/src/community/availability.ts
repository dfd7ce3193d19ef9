// Whether the community features are offered, and whether this browser lets visits be reported.
import type { AppInfo } from "../client/types";

function topLevel(): boolean {
  try {
    return window.top === window.self;
  } catch {
    return false;
  }
}

/** A configured build whose backend is one label under the hosted service's domain, over https. */
export function communityAvailable(info: AppInfo | null, hostedDomain: string = __ORVANE_HOSTED_DOMAIN__): boolean {
  if (!topLevel() || info === null || !info.configured || info.supabase_key === "") return false;
  try {
    const url = new URL(info.supabase_url);
    const [label, ...rest] = url.hostname.split(".");
    return url.protocol === "https:" && label !== "" && rest.join(".") === hostedDomain.toLowerCase();
  } catch {
    return false;
  }
}

/** False with Do-Not-Track "1" or Global Privacy Control, and whenever these cannot be read. */
export function reportingAllowed(): boolean {
  try {
    const browser = navigator as Navigator & { globalPrivacyControl?: unknown };
    return topLevel() && browser.doNotTrack !== "1" && browser.globalPrivacyControl !== true;
  } catch {
    return false;
  }
}
