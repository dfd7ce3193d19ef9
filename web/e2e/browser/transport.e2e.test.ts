// What the web host and the backend give the browser pages: the header set, TLS under the
// stand-in's CA (trusted for this run only), CORS for the pages' origin, the provider settings.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { HOSTED_DOMAIN } from "../csp";
import { launchChromium, useBrowserHarness } from "./harness";
import { BACKEND_URL, PAGES_ORIGIN, PUBLISHABLE_KEY } from "./hosts";
import { buildBrowserPages } from "./pages-build";
import { makeBrowserHome } from "./trust-store";

describe("browser pages at the web host", () => {
  const harness = useBrowserHarness();

  it("come over TLS under the run's CA with the web host's header set", async () => {
    const opened = await harness.open("/");
    const response = await opened.page.reload();
    const headers = response!.headers();
    const policy = headers["content-security-policy"];
    expect(policy).toContain("frame-ancestors 'none'");
    expect(policy).toContain(`connect-src ${BACKEND_URL}`);
    expect(policy).not.toContain("ipc:");
    expect(headers["referrer-policy"]).toBe("no-referrer");
    expect(headers["x-content-type-options"]).toBe("nosniff");
    const tls = await response!.securityDetails();
    expect(tls?.issuer).toBe("orvane stand-in test CA");
    expect(tls?.subjectName).toBe("127.0.0.1");
    await opened.finish();
  });

  it("are refused by a browser that does not trust the stand-in's CA", async () => {
    const home = makeBrowserHome();
    const browser = await launchChromium(home, harness.port);
    try {
      const page = await browser.newPage();
      await expect(page.goto(`${PAGES_ORIGIN}/`)).rejects.toThrow(/ERR_CERT_AUTHORITY_INVALID/);
    } finally {
      await browser.close();
      rmSync(home, { recursive: true, force: true });
    }
  });

  it("read the backend across origins after a preflight, and learn that Google sign-in is on", async () => {
    const opened = await harness.open("/");
    const settings = await opened.page.evaluate(
      async ([url, key]) => (await fetch(`${url}/auth/v1/settings`, { headers: { apikey: key, "x-client-info": "orvane-e2e" } })).json(),
      [BACKEND_URL, PUBLISHABLE_KEY],
    );
    expect(settings.external.google).toBe(true);
    const log = await harness.standIn.log("/auth/v1/settings");
    expect(log.map((e) => [e.method, e.status, e.apikey]).slice(-2)).toEqual([
      ["OPTIONS", 204, "missing"],
      ["GET", 200, "ok"],
    ]);
    await opened.finish();
  });

  it("from another origin, the backend's replies stay unreadable", async () => {
    const opened = await harness.open("/");
    // A page of another origin under the hosted domain: the stand-in's 404 at another project's host.
    await opened.page.goto(`https://other.${new URL(BACKEND_URL).hostname.split(".").slice(1).join(".")}/elsewhere`);
    const outcome = await opened.page.evaluate(async ([url, key]) => {
      try {
        await fetch(`${url}/auth/v1/settings`, { headers: { apikey: key } });
        return "read";
      } catch (error) {
        return (error as Error).name;
      }
    }, [BACKEND_URL, PUBLISHABLE_KEY]);
    expect(outcome).toBe("TypeError");
    await opened.page.context().close();
  });
});

describe("the browser build", () => {
  it.each([
    ["a backend outside the hosted domain", "https://standin.elsewhere.test", PUBLISHABLE_KEY, "Use a hosted Supabase project URL."],
    ["a key that is no publishable key", BACKEND_URL, "service-role-secret", "Use this project’s public publishable key, never a server secret."],
  ])("is refused for %s", (_, backendUrl, publishableKey, text) => {
    const outDir = mkdtempSync(join(tmpdir(), "orvane-refused-build-"));
    try {
      expect(() => buildBrowserPages({ hostedDomain: HOSTED_DOMAIN, backendUrl, publishableKey, outDir })).toThrow(text);
    } finally {
      rmSync(outDir, { recursive: true, force: true });
    }
  });
});
