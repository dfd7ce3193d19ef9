// What kind of page an address opens, for the words of the external-link dialog.
import { PROVIDER_HOSTS, type ProviderHosts } from "./payment-links";

export type LinkPage = "stripe-checkout" | "stripe-connect" | "whop" | "website" | "unusable";

export function linkPage(address: string, hosts: ProviderHosts = PROVIDER_HOSTS): { page: LinkPage; host: string } {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return { page: "unusable", host: "" };
  }
  if (url.protocol !== "https:") return { page: "unusable", host: url.hostname };
  const host = url.hostname;
  if (host === hosts.stripeCheckout) return { page: "stripe-checkout", host };
  if (host === hosts.stripeConnect) return { page: "stripe-connect", host };
  if (host === hosts.whop || host === hosts.whopSandbox) return { page: "whop", host };
  return { page: "website", host };
}
