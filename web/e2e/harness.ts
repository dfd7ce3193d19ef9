// Drives Debian's chromium through playwright-core against the built pages, with the mock of the
// native bridge injected before page scripts. Every page records CSP violations, console errors,
// page errors and requests outside its own origin and the routed hosts; `finish` fails on any.
import { appendFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { AxeResults } from "axe-core";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { installMockBridge, type MockReply } from "../src/testing/mock-bridge";
import { afterAll, beforeAll, expect, inject } from "vitest";
import { allScripts, builtScripts, HOSTED_DOMAIN } from "./csp";
import { servePages, type PageServer } from "./server";

const DIST = join(import.meta.dirname, "..", "dist");
export const SCREENSHOTS = join(tmpdir(), "orvane-e2e");
/**
 * Violations kept on purpose, by rule and element. The profile button is named "Account
 * preferences" while it shows the account's label: its name is the product's own.
 */
const KEPT_VIOLATIONS = [{ rule: "label-content-name-mismatch", target: ".profile-button" }];

/**
 * axe-core as built for injection, put into a page once before its first check. Its full rule
 * set runs on the page's document (the pages hold no frames); only the violations are collected
 * in full, the checks read nothing else.
 */
const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

type AxeWindow = { axe: { run(context: Document, options: object): Promise<AxeResults> } };

async function axeViolations(page: Page): Promise<AxeResults["violations"]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(AXE_SOURCE);
  const results = await page.evaluate(() => (window as unknown as AxeWindow).axe.run(document, { resultTypes: ["violations"] }));
  return results.violations;
}

function kept(rule: string, target: string): boolean {
  return KEPT_VIOLATIONS.some((k) => k.rule === rule && k.target === target);
}

/** One line per checked page state: its name and the count of violations by impact. */
export const AXE_RESULTS = join(SCREENSHOTS, "axe-results.jsonl");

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
  viewport?: { width: number; height: number };
  /** Installs the fake clock at this time before the page loads. */
  clock?: number;
}

export interface OpenedPage {
  page: Page;
  /**
   * Checks the page as it stands now with axe-core; a serious or critical violation fails the
   * test at `finish`.
   */
  checkAccessibility(state: string): Promise<void>;
  /**
   * Fails when the page met a CSP violation, a console error, a foreign request or an
   * accessibility violation; the final state is checked first.
   */
  finish(): Promise<void>;
}

export interface Harness {
  server: PageServer;
  open(path: string, options?: OpenOptions): Promise<OpenedPage>;
  /** Opens one scene of the component fixtures (e2e/fixtures). */
  openFixture(scene: string, options?: OpenOptions): Promise<OpenedPage>;
  close(): Promise<void>;
}

function routedHost(host: string): boolean {
  return host === HOSTED_DOMAIN || host.endsWith(`.${HOSTED_DOMAIN}`);
}

export async function startHarness(): Promise<Harness> {
  const server = await servePages(DIST, builtScripts(DIST));
  const fixturesDist = inject("fixturesDist");
  const fixtures = await servePages(fixturesDist, allScripts(fixturesDist));
  const ownOrigins = new Set([server.origin, fixtures.origin]);
  const profile = mkdtempSync(join(tmpdir(), "orvane-chromium-"));
  async function launch(): Promise<BrowserContext> {
    const launched = await chromium.launchPersistentContext(profile, {
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: CHROMIUM_FLAGS,
      viewport: { width: 1280, height: 860 },
    });
    // A blank page the persistent context opens by itself.
    await Promise.all(launched.pages().map((page) => page.close()));
    return launched;
  }
  let context = await launch();
  // A fake clock stays installed in its context for every later page, so a page that wants the
  // real one gets a fresh context.
  let clockInstalled = false;

  async function openAt(address: string, options: OpenOptions): Promise<OpenedPage> {
    if (options.clock === undefined && clockInstalled) {
      await context.close();
      context = await launch();
      clockInstalled = false;
    }
    const page = await context.newPage();
    if (options.viewport) await page.setViewportSize(options.viewport);
    if (options.clock !== undefined) {
      await page.clock.install({ time: options.clock });
      clockInstalled = true;
    }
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
      if (ownOrigins.has(url.origin)) return route.continue();
      if (url.protocol === "https:" && routedHost(url.hostname)) {
        return route.fulfill({ status: 404, contentType: "text/plain", body: "" });
      }
      problems.push(`foreign request: ${url.href}`);
      return route.abort();
    });
    await page.goto(address);
    // axe waits on timers the fake clock holds, so pages on it are not checked.
    const checkable = options.clock === undefined;
    async function checkAccessibility(state: string) {
      if (!checkable || page.isClosed()) return;
      const name = `${expect.getState().currentTestName ?? "page"} — ${state}`;
      // Colours are measured on the settled page: a fade still running would read as contrast.
      await page.evaluate(() => {
        for (const animation of document.getAnimations()) {
          try {
            animation.finish();
          } catch {
            // An endless animation keeps running.
          }
        }
      });
      const violations = await axeViolations(page);
      const counts: Record<string, number> = {};
      for (const violation of violations) {
        const impact = violation.impact ?? "unknown";
        counts[impact] = (counts[impact] ?? 0) + violation.nodes.length;
        const targets = violation.nodes.map((node) => node.target.join(" ")).filter((t) => !kept(violation.id, t));
        if ((impact === "serious" || impact === "critical") && targets.length > 0) {
          problems.push(`accessibility (${impact}) in ${name}: ${violation.id}: ${violation.help} at ${targets.join(", ")}`);
        }
      }
      appendFileSync(AXE_RESULTS, `${JSON.stringify({ state: name, counts, ids: violations.map((v) => `${v.impact}:${v.id}:${v.nodes.map((n) => n.target.join(" ")).join("|")}`) })}\n`);
    }
    return {
      page,
      checkAccessibility,
      async finish() {
        await checkAccessibility("final");
        const violations = await page.evaluate(() => (window as unknown as { __cspViolations: string[] }).__cspViolations);
        await page.close();
        const all = [...violations.map((v) => `CSP violation: ${v}`), ...problems];
        if (all.length > 0) throw new Error(all.join("\n"));
      },
    };
  }

  return {
    server,
    open: (path, options = {}) => openAt(server.origin + path, options),
    openFixture: (scene, options = {}) =>
      openAt(`${fixtures.origin}/e2e/fixtures/index.html?scene=${encodeURIComponent(scene)}`, options),
    async close() {
      await context.close();
      await server.close();
      await fixtures.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** The file's one harness: started before its tests (with the screenshot folder), closed after. */
export function useHarness(): Harness {
  let started: Harness | undefined;
  beforeAll(async () => {
    mkdirSync(SCREENSHOTS, { recursive: true });
    started = await startHarness();
  });
  afterAll(async () => {
    await started?.close();
  });
  const current = () => {
    if (!started) throw new Error("The harness has not started.");
    return started;
  };
  return {
    get server() {
      return current().server;
    },
    open: (path, options) => current().open(path, options),
    openFixture: (scene, options) => current().openFixture(scene, options),
    close: () => current().close(),
  };
}
