// Drives Debian's chromium through playwright-core against the built pages, with the mock of the
// native bridge injected before page scripts. Every page records CSP violations, console errors,
// page errors and requests outside its own origin and the routed hosts; `finish` fails on any.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { installMockBridge, type MockReply } from "../src/testing/mock-bridge";
import { HOSTED_DOMAIN } from "./csp";
import { servePages, type PageServer } from "./server";

const DIST = join(import.meta.dirname, "..", "dist");
export const SCREENSHOTS = join(tmpdir(), "orvane-e2e");

const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface OpenOptions {
  /** Replies that replace the mock bridge's defaults. */
  overrides?: Record<string, MockReply>;
  reducedMotion?: "reduce" | "no-preference";
}

export interface OpenedPage {
  page: Page;
  /** Fails when the page met a CSP violation, a console error or a foreign request. */
  finish(): Promise<void>;
}

export interface Harness {
  server: PageServer;
  open(path: string, options?: OpenOptions): Promise<OpenedPage>;
  close(): Promise<void>;
}

function routedHost(host: string): boolean {
  return host === HOSTED_DOMAIN || host.endsWith(`.${HOSTED_DOMAIN}`);
}

export async function startHarness(): Promise<Harness> {
  const server = await servePages(DIST);
  const profile = mkdtempSync(join(tmpdir(), "orvane-chromium-"));
  const context: BrowserContext = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1280, height: 860 },
  });
  // A blank page the persistent context opens by itself.
  await Promise.all(context.pages().map((page) => page.close()));

  return {
    server,
    async open(path, options = {}) {
      const page = await context.newPage();
      const problems: string[] = [];
      await page.emulateMedia({ reducedMotion: options.reducedMotion ?? "no-preference" });
      await page.addInitScript(() => {
        const seen: string[] = [];
        (window as unknown as { __cspViolations: string[] }).__cspViolations = seen;
        document.addEventListener("securitypolicyviolation", (event) => {
          seen.push(`${event.violatedDirective} ${event.blockedURI}`);
        });
      });
      await page.addInitScript(installMockBridge, options.overrides ?? {});
      page.on("console", (message) => {
        if (message.type() === "error") problems.push(`console error: ${message.text()}`);
      });
      page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
      await page.route("**/*", async (route) => {
        const url = new URL(route.request().url());
        if (url.origin === server.origin) return route.continue();
        if (url.protocol === "https:" && routedHost(url.hostname)) {
          return route.fulfill({ status: 404, contentType: "text/plain", body: "" });
        }
        problems.push(`foreign request: ${url.href}`);
        return route.abort();
      });
      await page.goto(server.origin + path);
      return {
        page,
        async finish() {
          const violations = await page.evaluate(() => (window as unknown as { __cspViolations: string[] }).__cspViolations);
          await page.close();
          const all = [...violations.map((v) => `CSP violation: ${v}`), ...problems];
          if (all.length > 0) throw new Error(all.join("\n"));
        },
      };
    },
    async close() {
      await context.close();
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
