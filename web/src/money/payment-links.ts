// The page side of payment links: the address check against the providers' hosts (settings of
// the build), and the registry through which browser mode opens each prepared link once.
import { CommandError } from "../bridge/reason-text";
import type { Provider } from "./payment-journal";

export const INVALID_LINK_TEXT = "Invalid payment link.";
export const INVALID_ACTION_TEXT = "Invalid payment action.";
export const SESSION_CHANGED_TEXT = "Session changed. Please retry.";
export const LINK_GONE_TEXT = "Payment link expired or already opened. Prepare a new payment link.";

export type ProviderHosts = typeof __ORVANE_PROVIDER_HOSTS__;
export const PROVIDER_HOSTS: ProviderHosts = __ORVANE_PROVIDER_HOSTS__;

export type LinkAction = "checkout" | "payout_onboard";

/** The hosts a link may name: by provider and, for Stripe, by the action that prepared it. */
export function allowedHosts(hosts: ProviderHosts, provider?: Provider, action?: string): string[] {
  const whop = [hosts.whop, hosts.whopSandbox];
  const stripe = [hosts.stripeCheckout, hosts.stripeConnect];
  if (provider === "whop") return whop;
  if (provider === "stripe") {
    if (action === undefined) return stripe;
    return [action === "checkout" ? hosts.stripeCheckout : hosts.stripeConnect];
  }
  return [...stripe, ...whop];
}

const REFUSED_CHARACTERS = /[\s\\\u0000-\u001f\u007f-\u009f]/;
const MAX_LINK = 2048;

/** The link as parsed when it is an https address on one of the hosts, else "Invalid payment link.". */
export function checkPaymentLink(address: string, hosts: readonly string[]): URL {
  if (address.length < 1 || address.length > MAX_LINK || REFUSED_CHARACTERS.test(address)) {
    throw new CommandError(INVALID_LINK_TEXT);
  }
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    throw new CommandError(INVALID_LINK_TEXT);
  }
  if (
    url.protocol !== "https:" ||
    url.username !== "" ||
    url.password !== "" ||
    url.port !== "" ||
    !hosts.includes(url.hostname) ||
    url.href.length > MAX_LINK
  ) {
    throw new CommandError(INVALID_LINK_TEXT);
  }
  return url;
}

const KEPT_LINKS = 8;
const LINK_LIFETIME_MS = 300_000;

/** Browser mode's prepared links: each issued by a checkout or payout reply and opened once. */
export class PaymentLinkRegistry {
  private readonly issued = new Map<string, number>();
  private currentGeneration = 0;

  constructor(
    private readonly clock: () => number = () => performance.now(),
    private readonly hosts: ProviderHosts = PROVIDER_HOSTS,
  ) {}

  get generation(): number {
    return this.currentGeneration;
  }

  issue(action: string, address: string, generation: number): void {
    if (action !== "checkout" && action !== "payout_onboard") throw new CommandError(INVALID_ACTION_TEXT);
    if (generation !== this.currentGeneration) throw new CommandError(SESSION_CHANGED_TEXT);
    const { hostname } = checkPaymentLink(address, allowedHosts(this.hosts));
    const wrongStripe = action === "checkout" ? this.hosts.stripeConnect : this.hosts.stripeCheckout;
    if (hostname === wrongStripe) throw new CommandError(INVALID_LINK_TEXT);
    this.prune();
    this.issued.delete(address);
    while (this.issued.size >= KEPT_LINKS) this.issued.delete(this.issued.keys().next().value as string);
    this.issued.set(address, this.clock());
  }

  consume(address: string): void {
    checkPaymentLink(address, allowedHosts(this.hosts));
    this.prune();
    if (!this.issued.delete(address)) throw new CommandError(LINK_GONE_TEXT);
  }

  clear(): void {
    this.issued.clear();
    this.currentGeneration += 1;
  }

  private prune(): void {
    const now = this.clock();
    for (const [address, at] of this.issued) {
      if (!Number.isFinite(now) || now < at || now - at >= LINK_LIFETIME_MS) this.issued.delete(address);
    }
  }
}

/** The registry of this page. */
export const paymentLinks = new PaymentLinkRegistry();
