// Chromium against the stand-in, not a mock: the browser build of the pages for a test hosted
// domain, the test hosts mapped to the stand-in with chromium's host-resolver rules (every other
// name fails to resolve), and the stand-in's CA trusted through a throw-away HOME's NSS database,
// so the pages' configuration check, CORS and TLS all run for real.
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, beforeAll, inject } from "vitest";
import { HOSTED_DOMAIN } from "../csp";
import { PAGES_ORIGIN, PUBLISHABLE_KEY } from "./hosts";
import { startStandIn, type StandIn } from "./stand-in";
import { makeBrowserHome } from "./trust-store";

const FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

function ownHost(host: string): boolean {
  return host === new URL(PAGES_ORIGIN).hostname || host.endsWith(`.${HOSTED_DOMAIN}`);
}

/** Chromium whose HOME is `home`, reaching the test hosts at the stand-in's port. */
export function launchChromium(home: string, port: number): Promise<Browser> {
  const rules = [`MAP ${new URL(PAGES_ORIGIN).hostname} 127.0.0.1:${port}`, `MAP *.${HOSTED_DOMAIN} 127.0.0.1:${port}`, "MAP * ~NOTFOUND"];
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [...FLAGS, `--host-resolver-rules=${rules.join(", ")}`],
    env: { ...process.env, HOME: home },
  });
}

export interface OpenOptions {
  /** Installs the page's fake clock at this time before the page loads. */
  clock?: number;
  /** Session storage items the tab holds before the pages first run (a sign-in made elsewhere). */
  storage?: Record<string, string>;
}

export interface BrowserPage {
  page: Page;
  /** Opens `path` in another tab of the same browser profile (its own session storage); `finish` checks it too. */
  openTab(path: string, options?: Omit<OpenOptions, "clock">): Promise<Page>;
  /** Fails on a CSP violation, a console or page error, or a request to a host outside the test's, in any of its tabs. */
  finish(): Promise<void>;
}

export interface BrowserHarness {
  readonly standIn: StandIn;
  readonly port: number;
  /** The built pages the stand-in serves; a file added below it is served at its path. */
  readonly pagesDir: string;
  /** Opens `path` of the pages in a fresh browser context (its own session storage). */
  open(path: string, options?: OpenOptions): Promise<BrowserPage>;
}

/** The file's harness: a copy of the built pages, stand-in and chromium started before its tests, all removed after. */
export function useBrowserHarness(): BrowserHarness {
  let work: string | undefined;
  let home: string | undefined;
  let standIn: StandIn | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    work = mkdtempSync(join(tmpdir(), "orvane-browser-mode-"));
    const pagesDir = join(work, "pages");
    cpSync(inject("browserPagesDist"), pagesDir, { recursive: true });
    standIn = await startStandIn({
      pagesDir,
      pagesOrigin: PAGES_ORIGIN,
      names: [new URL(PAGES_ORIGIN).hostname, `*.${HOSTED_DOMAIN}`],
      publishableKey: PUBLISHABLE_KEY,
      tlsDir: work,
    });
    home = makeBrowserHome(standIn.caPath);
    browser = await launchChromium(home, standIn.port);
  });
  afterAll(async () => {
    await browser?.close();
    await standIn?.stop();
    for (const dir of [home, work]) if (dir) rmSync(dir, { recursive: true, force: true });
  });
  const started = () => {
    if (!standIn || !browser) throw new Error("The browser harness has not started.");
    return { standIn, browser };
  };
  return {
    get standIn() {
      return started().standIn;
    },
    get port() {
      return started().standIn.port;
    },
    get pagesDir() {
      if (!work) throw new Error("The browser harness has not started.");
      return join(work, "pages");
    },
    async open(path, options = {}) {
      const context = await started().browser.newContext({ viewport: { width: 1280, height: 860 } });
      const problems: string[] = [];
      const tabs: Page[] = [];
      const openTab = async (tabPath: string, tabOptions: OpenOptions): Promise<Page> => {
        const page = await context.newPage();
        tabs.push(page);
        if (tabOptions.clock !== undefined) await page.clock.install({ time: tabOptions.clock });
        // Once per tab: a later load (a reload, the sign-in return) finds what the pages left.
        await page.addInitScript(({ origin, items }) => {
          if (location.origin !== origin || sessionStorage.getItem("orvane.e2e.seeded")) return;
          for (const [key, value] of Object.entries(items)) sessionStorage.setItem(key, value);
          sessionStorage.setItem("orvane.e2e.seeded", "1");
        }, { origin: PAGES_ORIGIN, items: tabOptions.storage ?? {} });
        // Every window.open call with its arguments; the call itself goes on.
        await page.addInitScript(() => {
          const opens: unknown[][] = [];
          (window as unknown as { __opens: unknown[][] }).__opens = opens;
          const open = window.open.bind(window);
          window.open = (...args: Parameters<typeof window.open>) => {
            opens.push(args.map(String));
            return open(...args);
          };
        });
        await page.addInitScript(() => {
          const seen: string[] = [];
          (window as unknown as { __cspViolations: string[] }).__cspViolations = seen;
          document.addEventListener("securitypolicyviolation", (event) => seen.push(`${event.violatedDirective} ${event.blockedURI}`));
        });
        page.on("console", (message) => {
          // A refused status is the road under test; the stand-in's log shows each one.
          if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) problems.push(`console error: ${message.text()}`);
        });
        page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
        page.on("request", (request) => {
          const url = new URL(request.url());
          if (url.protocol !== "data:" && url.protocol !== "blob:" && !ownHost(url.hostname)) problems.push(`foreign request: ${url.href}`);
        });
        await page.goto(PAGES_ORIGIN + tabPath);
        return page;
      };
      const page = await openTab(path, options);
      return {
        page,
        openTab: (tabPath, tabOptions = {}) => openTab(tabPath, tabOptions),
        async finish() {
          const violations: string[] = [];
          for (const tab of tabs) {
            if (!tab.isClosed()) violations.push(...(await tab.evaluate(() => (window as unknown as { __cspViolations: string[] }).__cspViolations)));
          }
          await context.close();
          const all = [...violations.map((v) => `CSP violation: ${v}`), ...problems];
          if (all.length > 0) throw new Error(all.join("\n"));
        },
      };
    },
  };
}
