import { describe, expect, it } from "vitest";
import {
  allowedHosts,
  checkPaymentLink,
  INVALID_ACTION_TEXT,
  INVALID_LINK_TEXT,
  LINK_GONE_TEXT,
  PaymentLinkRegistry,
  PROVIDER_HOSTS,
  SESSION_CHANGED_TEXT,
} from "./payment-links";

const all = allowedHosts(PROVIDER_HOSTS);
const CHECKOUT = `https://${PROVIDER_HOSTS.stripeCheckout}/c/pay/cs_1`;
const CONNECT = `https://${PROVIDER_HOSTS.stripeConnect}/setup/e/1`;

describe("payment-link address check", () => {
  it.each<[string, string]>([
    ["http", `http://${PROVIDER_HOSTS.stripeCheckout}/c`],
    ["a user name", `https://me@${PROVIDER_HOSTS.stripeCheckout}/c`],
    ["a port", `https://${PROVIDER_HOSTS.stripeCheckout}:8443/c`],
    ["another host", "https://checkout.example.test/c"],
    ["white space", `https://${PROVIDER_HOSTS.stripeCheckout}/c d`],
    ["a backslash", `https://${PROVIDER_HOSTS.stripeCheckout}\\c`],
    ["nothing", ""],
    ["more than 2,048 characters", `${CHECKOUT}?${"a".repeat(2048)}`],
  ])("refuses %s", (_name, address) => {
    expect(() => checkPaymentLink(address, all)).toThrow(INVALID_LINK_TEXT);
  });

  it("admits hosts by provider and action", () => {
    expect(allowedHosts(PROVIDER_HOSTS, "stripe", "checkout")).toEqual([PROVIDER_HOSTS.stripeCheckout]);
    expect(allowedHosts(PROVIDER_HOSTS, "stripe", "payout_onboard")).toEqual([PROVIDER_HOSTS.stripeConnect]);
    expect(allowedHosts(PROVIDER_HOSTS, "whop")).toEqual([PROVIDER_HOSTS.whop, PROVIDER_HOSTS.whopSandbox]);
    expect(all).toHaveLength(4);
    expect(checkPaymentLink(CHECKOUT, all).hostname).toBe(PROVIDER_HOSTS.stripeCheckout);
  });
});

describe("payment-link registry", () => {
  function registry() {
    let now = 1_000;
    const links = new PaymentLinkRegistry(() => now);
    return { links, advance: (ms: number) => (now += ms) };
  }

  it("opens an issued link once", () => {
    const { links } = registry();
    links.issue("checkout", CHECKOUT, links.generation);
    links.consume(CHECKOUT);
    expect(() => links.consume(CHECKOUT)).toThrow(LINK_GONE_TEXT);
  });

  it("forgets a link 300 seconds after it was issued", () => {
    const { links, advance } = registry();
    links.issue("checkout", CHECKOUT, links.generation);
    advance(300_000);
    expect(() => links.consume(CHECKOUT)).toThrow(LINK_GONE_TEXT);
  });

  it("refuses the wrong action, a changed generation and the other Stripe page", () => {
    const { links } = registry();
    const captured = links.generation;
    expect(() => links.issue("refund_request", CHECKOUT, captured)).toThrow(INVALID_ACTION_TEXT);
    expect(() => links.issue("checkout", CONNECT, captured)).toThrow(INVALID_LINK_TEXT);
    expect(() => links.issue("payout_onboard", CHECKOUT, captured)).toThrow(INVALID_LINK_TEXT);
    links.clear();
    expect(() => links.issue("checkout", CHECKOUT, captured)).toThrow(SESSION_CHANGED_TEXT);
  });

  it("keeps the newest eight links", () => {
    const { links } = registry();
    const address = (n: number) => `${CHECKOUT}${n}`;
    for (let n = 0; n < 9; n += 1) links.issue("checkout", address(n), links.generation);
    expect(() => links.consume(address(0))).toThrow(LINK_GONE_TEXT);
    links.consume(address(1));
    links.consume(address(8));
  });
});
