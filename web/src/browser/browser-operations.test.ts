import { beforeEach, describe, expect, it, vi } from "vitest";
import { getClientGeneration, getSignInEpoch, setAppInfo } from "../client/state";
import type { Preferences } from "../client/types";
import { PaymentLinkRegistry, PROVIDER_HOSTS } from "../money/payment-links";
import { accessToken, fakeAuthBackend, reply } from "../testing/fake-auth-backend";
import { HOSTED_URL_REQUIRED, checkBackendConfig } from "./backend-config";
import { browserRecord } from "./browser-record";
import { NO_CLIENT_FOR_SECURITY } from "./browser-factors";
import { NO_CLIENT_FOR_SIGN_IN } from "./redirect-sign-in";
import {
  createBrowserOperations,
  INSTALL_FOR_ADS,
  NO_ENDPOINT_SWITCHING,
  type BrowserPage,
} from "./browser-operations";
import { CONNECT_FOR_ACTION } from "./direct-request";
import { PENDING_SIGN_IN_KEY } from "./pending-sign-in";
import { REVOCATIONS_KEY } from "./revocation-queue";
import { SIGN_IN_EXPIRED, SIGN_IN_INVALID_CODE } from "./redirect-completion";

const BACKEND = "https://abcd1234.backend.example.test";
const KEY = "sb_publishable_xyz";
const DEVICE = "5f0e8a3c-1b2d-4e6f-8a9b-0c1d2e3f4a5b";
const CHECKOUT_URL = `https://${PROVIDER_HOSTS.stripeCheckout}/c/pay/cs_1`;
const DEFAULTS: Preferences = {
  enabled: false,
  mode: "menu",
  display_interval_minutes: 1,
  sound: true,
  quiet: false,
  quiet_start: 22,
  quiet_end: 8,
};

function fakePage(overrides: Partial<BrowserPage> = {}) {
  const replaced: string[] = [];
  const opened: [string, string, string][] = [];
  const page: BrowserPage = {
    configuration: () => checkBackendConfig(BACKEND, KEY, "backend.example.test"),
    sessionStorage: window.sessionStorage,
    location: { origin: "https://pages.example.test", pathname: "/", search: "" },
    replaceAddress: (path) => replaced.push(path),
    navigate: () => undefined,
    open: (...args) => opened.push(args),
    fetch: async () => new Response("{}", { status: 200 }),
    now: () => 1_000_000,
    randomUUID: () => DEVICE,
    registry: new PaymentLinkRegistry(() => 1_000),
    ...overrides,
  };
  return { page, replaced, opened, operations: createBrowserOperations(page) };
}

beforeEach(() => {
  window.sessionStorage.clear();
});

describe("the browser record", () => {
  it("stands in for the application's app info", () => {
    expect(browserRecord({ url: BACKEND, key: KEY }, DEVICE)).toEqual({
      configured: true,
      developer_build: false,
      device_id: DEVICE,
      endpoint_environment: "development",
      os_support: { macos_version: "", message: "", minimum_required: "", status: "supported", supported: true },
      platform: "browser",
      preferences: DEFAULTS,
      production_configured: false,
      restoring_delivery: false,
      supabase_key: KEY,
      supabase_url: BACKEND,
    });
  });

  it("is not configured without a backend", () => {
    expect(browserRecord({ url: "", key: "" }, DEVICE).configured).toBe(false);
  });

  it("keeps one device id for the page load", async () => {
    const ids = [DEVICE, "a1b2c3d4-0000-4000-8000-000000000000"];
    const { operations } = fakePage({ randomUUID: () => ids.shift()! });
    const first = await operations.start();
    expect((await operations.start()).device_id).toBe(first.device_id);
    expect((await operations.appInfo()).device_id).toBe(first.device_id);
  });
});

describe("browser start-up", () => {
  it("makes one backend client, moving both counters, however often it runs", async () => {
    const { operations } = fakePage();
    const before = [getClientGeneration(), getSignInEpoch()];
    await operations.start();
    await operations.start();
    expect([getClientGeneration(), getSignInEpoch()]).toEqual([before[0] + 1, before[1] + 1]);
  });

  it("fails with the configuration check's text", async () => {
    const { operations } = fakePage({ configuration: () => checkBackendConfig("https://abcd1234.other.test", KEY, "backend.example.test") });
    await expect(operations.start()).rejects.toThrow(HOSTED_URL_REQUIRED);
  });

  it.each<[string, string | null, string]>([
    ["two codes", "?code=a&code=b", SIGN_IN_INVALID_CODE],
    ["no mark of this tab", null, SIGN_IN_EXPIRED],
  ])("a redirect back with %s fails start-up", async (_name, search, text) => {
    if (search !== null) window.sessionStorage.setItem(PENDING_SIGN_IN_KEY, JSON.stringify({ expires: 2_000_000, flowId: null }));
    const { operations, replaced } = fakePage({ location: { origin: "https://pages.example.test", pathname: "/auth/callback", search: search ?? "?code=a" } });
    await expect(operations.start()).rejects.toThrow(text);
    expect(replaced).toEqual(["/"]);
    expect(window.sessionStorage.getItem(PENDING_SIGN_IN_KEY)).toBeNull();
  });

  it("leaves any other address alone", async () => {
    const { operations, replaced } = fakePage({ location: { origin: "https://pages.example.test", pathname: "/", search: "?code=a" } });
    await operations.start();
    expect(replaced).toEqual([]);
  });
});

describe("what a browser refuses", () => {
  it("refuses to turn ads on and accepts anything else without keeping it", async () => {
    const { operations } = fakePage();
    await expect(operations.setPreferences({ ...DEFAULTS, enabled: true })).rejects.toThrow(INSTALL_FOR_ADS);
    await expect(operations.setPreferences({ ...DEFAULTS, mode: "card" })).resolves.toBeUndefined();
    expect((await operations.appInfo()).preferences).toEqual(DEFAULTS);
  });

  it("offers no endpoint switching", async () => {
    await expect(fakePage().operations.setDeveloperEnvironment("production")).rejects.toThrow(NO_ENDPOINT_SWITCHING);
  });

  it("without a backend names what to connect", async () => {
    const { operations } = fakePage({ configuration: () => checkBackendConfig("", "") });
    setAppInfo(await operations.start());
    await expect(operations.apiCall("me", {})).rejects.toThrow(CONNECT_FOR_ACTION);
    await expect(operations.googleSignIn()).rejects.toThrow(NO_CLIENT_FOR_SIGN_IN);
    await expect(operations.mfaList()).rejects.toThrow(NO_CLIENT_FOR_SECURITY);
  });
});

describe("payment links in a browser", () => {
  it("opens a prepared link once, in a new tab without opener or referrer", async () => {
    const { operations, opened, page } = fakePage();
    page.registry.issue("checkout", CHECKOUT_URL, page.registry.generation);
    await operations.openPaymentLink(CHECKOUT_URL);
    expect(opened).toEqual([[CHECKOUT_URL, "_blank", "noopener,noreferrer"]]);
    await expect(operations.openPaymentLink(CHECKOUT_URL)).rejects.toThrow("Payment link expired or already opened.");
    expect(opened).toHaveLength(1);
  });
});

describe("the common sign-out steps in a browser", () => {
  it("retires the storage, forgets the tab's session keys and makes a new client", async () => {
    const { operations, page } = fakePage();
    setAppInfo(await operations.start());
    const token = "sb-abcd1234-auth-token";
    for (const key of [token, `${token}-code-verifier`, `${token}-user`, PENDING_SIGN_IN_KEY]) window.sessionStorage.setItem(key, "x");
    window.sessionStorage.setItem("orvane.payment-journal", "kept");
    window.sessionStorage.setItem(REVOCATIONS_KEY, "[]");
    window.sessionStorage.setItem(`${token}extra`, "kept");
    page.registry.issue("checkout", CHECKOUT_URL, page.registry.generation);
    const generation = getClientGeneration();
    const clear = vi.spyOn(page.registry, "clear");

    await operations.signOut();

    expect(Object.keys(window.sessionStorage).sort()).toEqual(["orvane.payment-journal", REVOCATIONS_KEY, `${token}extra`].sort());
    expect(getClientGeneration()).toBe(generation + 1);
    expect(clear).toHaveBeenCalled();
  });
});

describe("server sign-out in a browser", () => {
  it("revokes the tab's session on its own; an unconfirmed one is retried until confirmed", async () => {
    const backend = fakeAuthBackend(() => reply(503, { error_code: "unexpected_failure" }));
    const { operations } = fakePage({ fetch: backend.fetch });
    setAppInfo(await operations.start());
    const session = { access_token: accessToken("user-1", "sess-1"), refresh_token: "r1", token_type: "bearer", expires_in: 3600 };
    window.sessionStorage.setItem("sb-abcd1234-auth-token", JSON.stringify(session));

    expect(await operations.signOut()).toBe(false);
    expect(backend.routes).toContain("POST /auth/v1/logout?scope=local");

    backend.logout = () => reply(404, { error_code: "session_not_found" });
    expect(await operations.retrySignOut()).toBe(true);
    expect(await operations.retrySignOut()).toBe(true);
    expect(backend.routes.filter((route) => route.startsWith("POST /auth/v1/logout"))).toHaveLength(2);
  });

  it("keeps an unconfirmed sign-out across page loads, from before the tab forgets its session until it is confirmed", async () => {
    const token = "sb-abcd1234-auth-token";
    const seen: { session: string | null; kept: string | null }[] = [];
    const backend = fakeAuthBackend(() => {
      seen.push({ session: window.sessionStorage.getItem(token), kept: window.sessionStorage.getItem(REVOCATIONS_KEY) });
      return reply(503, { error_code: "unexpected_failure" });
    });
    const first = fakePage({ fetch: backend.fetch });
    setAppInfo(await first.operations.start());
    window.sessionStorage.setItem(token, JSON.stringify({ access_token: accessToken("user-1", "sess-1"), refresh_token: "r1" }));
    expect(await first.operations.signOutPending()).toBe(false);

    expect(await first.operations.signOut()).toBe(false);
    expect(seen).toHaveLength(1);
    expect(seen[0].session).toBeNull();
    expect(JSON.parse(seen[0].kept ?? "[]")).toMatchObject([{ session: { refreshToken: "r1", sessionId: "sess-1" } }]);

    // The next load of the tab (a reload, the return from the sign-in service) has it to retry.
    const next = fakePage({ fetch: backend.fetch });
    setAppInfo(await next.operations.start());
    expect(await next.operations.signOutPending()).toBe(true);
    backend.logout = () => new Response(null, { status: 204 });
    expect(await next.operations.retrySignOut()).toBe(true);
    expect(window.sessionStorage.getItem(REVOCATIONS_KEY)).toBeNull();
    expect(await fakePage({ fetch: backend.fetch }).operations.signOutPending()).toBe(false);
  });

  it("a sign-in over a session the tab still holds signs that session out before it leaves the page", async () => {
    const token = "sb-abcd1234-auth-token";
    const backend = fakeAuthBackend();
    const navigated: string[] = [];
    const fetch: typeof globalThis.fetch = async (input, init) =>
      new URL(String(input)).pathname === "/auth/v1/settings" ? reply(200, { external: { google: true } }) : backend.fetch(input, init);
    const { operations } = fakePage({ fetch, navigate: (address) => navigated.push(address) });
    setAppInfo(await operations.start());
    window.sessionStorage.setItem(token, JSON.stringify({ access_token: accessToken("user-1", "sess-1"), refresh_token: "r1" }));

    expect(await operations.googleSignIn()).toBe("leaving");
    expect(backend.routes).toContain("POST /auth/v1/logout?scope=local");
    expect(window.sessionStorage.getItem(token)).toBeNull();
    expect(navigated).toHaveLength(1);
    expect(await operations.signOutPending()).toBe(false);
  });

  it("without a stored session there is nothing to revoke", async () => {
    const backend = fakeAuthBackend();
    const { operations } = fakePage({ fetch: backend.fetch });
    setAppInfo(await operations.start());
    expect(await operations.signOut()).toBe(true);
    expect(backend.routes.filter((route) => route.includes("logout"))).toEqual([]);
  });
});
