import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { pageSettings } from "../page-settings.ts";
import { SCREENSHOTS, useHarness } from "./harness";

const harness = useHarness();

describe("payment-return page", () => {
  it("renders without any script under the policy and claims no success", async () => {
    const { page, finish } = await harness.open("/payment-return.html");
    expect(await page.title()).toBe("Return to orvane");
    expect(await page.locator("script").count()).toBe(0);
    await expect(page.locator("h1").textContent()).resolves.toBe("You can return to the app.");
    const text = await page.locator("main").innerText();
    expect(text).toContain("This page does not confirm that a payment succeeded. You can close this tab.");
    expect(text).not.toMatch(/payment (was )?successful|payment complete/i);
    expect(await page.evaluate(() => window.__mockBridge!.calls().length)).toBe(0);
    await page.screenshot({ path: join(SCREENSHOTS, "payment-return.png"), fullPage: true });
    await finish();
  });
});

describe("harness", () => {
  it("fails a page on a CSP violation", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.ran = true";
      document.body.append(script);
    });
    await page.waitForFunction(() => (window as unknown as { __cspViolations: string[] }).__cspViolations.length > 0);
    await expect(finish()).rejects.toThrow(/CSP violation: script-src-elem inline/);
  });

  it("fails a page on an accessibility violation that appears after an earlier check passed", async () => {
    const { page, checkAccessibility, finish } = await harness.open("/design-system.html");
    await checkAccessibility("as loaded");
    await page.evaluate(() => document.querySelector("main")!.append(document.createElement("button")));
    await expect(finish()).rejects.toThrow(/^accessibility \(critical\) in .* — final: button-name: .* at main > button$/);
  });
});

describe("component catalogue", () => {
  it("loads under the policy with the shared chunk and calls no native command", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    expect(await page.title()).toBe("Design system · orvane");
    await expect(page.getByRole("heading", { level: 1 }).textContent()).resolves.toBe("One style. Every screen.");
    expect(await page.locator("#catalog-templates").count()).toBe(1);
    await expect(page.locator(".footer-version").textContent()).resolves.toBe(`v${pageSettings().version}`);
    expect(await page.evaluate(() => window.__mockBridge!.calls().length)).toBe(0);
    await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished)));
    await page.screenshot({ path: join(SCREENSHOTS, "design-system.png") });
    await page.screenshot({ path: join(SCREENSHOTS, "design-system-full.png"), fullPage: true });
    await finish();
  });

  it("serves the shader licence and the icon as files", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    const licence = await page.evaluate(() => document.querySelector<HTMLLinkElement>("link[rel=icon]")!.href);
    expect(licence).toMatch(/\/assets\/app-icon-[\w-]+\.png$/);
    const response = await page.request.get(`${harness.server.origin}/paper-shaders-license.txt`);
    expect(response.status()).toBe(200);
    expect(await response.text()).toContain("Apache License");
    await finish();
  });

  it("choosing Organisms scrolls to its section, and search lists the five entries", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Organisms" }).click();
    await page.waitForFunction(() => Math.abs(document.getElementById("catalog-organisms")!.getBoundingClientRect().top) < 100);
    await expect(page.locator(".nav-item.selected").getAttribute("aria-label")).resolves.toBe("Organisms");
    await page.getByRole("searchbox", { name: "Search workspace" }).focus();
    await expect(page.locator(".search-result .search-result-name").allTextContents()).resolves.toEqual([
      "Foundations",
      "Atoms",
      "Molecules",
      "Organisms",
      "Templates",
    ]);
    await finish();
  });
});

describe("catalogue sizes and alignment", () => {
  it("buttons size their icons, and action rows start at the left", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    const iconWidths = await page.evaluate(() =>
      [...document.querySelectorAll(".button-column .primary")].map((button) => [
        button.className.match(/button--(sm|md|lg)/)![1],
        button.querySelector(".icon")!.getBoundingClientRect().width,
      ]),
    );
    expect(iconWidths).toEqual([
      ["sm", 24],
      ["md", 24],
      ["lg", 30],
    ]);
    const rowInsets = await page.evaluate(() =>
      [...document.querySelectorAll(".action-row")].map(
        (row) => row.querySelector(".icon-tile")!.getBoundingClientRect().left - row.getBoundingClientRect().left,
      ),
    );
    expect(rowInsets).toEqual([12, 12]);
    await finish();
  });
});

describe("dialog and keyboard", () => {
  const focused = (page: Page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");

  async function openDialog(page: Page) {
    await page.getByRole("button", { name: "Open example dialog" }).click();
    await page.locator("dialog.modal[open]").waitFor();
  }

  it("wraps Tab both ways, closes on Escape and returns focus to the opener", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    await openDialog(page);
    expect(await focused(page)).toBe("Close example");
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("Done");
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("Close example");
    await page.keyboard.press("Shift+Tab");
    expect(await focused(page)).toBe("Done");
    await page.screenshot({ path: join(SCREENSHOTS, "design-system-dialog.png") });
    await page.keyboard.press("Escape");
    await page.locator("dialog").waitFor({ state: "detached" });
    expect(await focused(page)).toBe("Open example dialog");
    await finish();
  });

  it("keeps focus where it is when the dialog has nothing focusable", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    await openDialog(page);
    const before = await page.evaluate(() => {
      for (const button of document.querySelectorAll("dialog button")) (button as HTMLButtonElement).disabled = true;
      document.querySelector<HTMLDialogElement>("dialog")!.focus();
      return document.activeElement?.tagName;
    });
    expect(before).toBe("DIALOG");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Shift+Tab");
    expect(await page.evaluate(() => document.activeElement?.tagName)).toBe("DIALOG");
    await finish();
  });

  it("Control-K focuses the search, but not while a modal dialog is open", async () => {
    const { page, finish } = await harness.open("/design-system.html");
    const search = page.getByRole("searchbox", { name: "Search workspace" });
    await openDialog(page);
    await page.keyboard.press("Control+k");
    expect(await search.evaluate((input) => input === document.activeElement)).toBe(false);
    expect(await focused(page)).toBe("Close example");
    await page.keyboard.press("Escape");
    await page.locator("dialog").waitFor({ state: "detached" });
    await page.keyboard.press("Control+k");
    expect(await search.evaluate((input) => input === document.activeElement)).toBe(true);
    await finish();
  });
});
