import { defineConfig } from "vitest/config";
import { pageDefines } from "./page-settings.ts";

// Rules and components, in jsdom, with the mock native bridge installed before any page module.
// The page settings are values of their own, so that a test sees where a printed one comes from.
const providerHosts = { whop: "whop.test", whopSandbox: "sandbox.whop.test", stripeCheckout: "checkout.stripe.test", stripeConnect: "connect.stripe.test" };

export default defineConfig({
  define: pageDefines({ version: "9.8.7", webDomain: "pages.example.test", hostedDomain: "backend.example.test", providerHosts }),
  test: {
    // The in-process stand-in gives payment links on the hosts the page is built with.
    env: { ORVANE_WHOP_HOST: providerHosts.whop, ORVANE_STRIPE_CHECKOUT_HOST: providerHosts.stripeCheckout, ORVANE_STRIPE_CONNECT_HOST: providerHosts.stripeConnect },
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "*.test.ts"],
    setupFiles: ["src/testing/unit-setup.ts"],
    // A large render in jsdom takes seconds on a loaded two-core machine; the tests check what
    // happens, never how fast, so the limit only has to catch a hang.
    testTimeout: 30_000,
  },
});
