// Components in chromium, on the fixtures of e2e/fixtures: what jsdom cannot show (masks, modal
// dialogs, media queries), checked by their pixels and states, with screenshots to look at.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { SCREENSHOTS, useHarness } from "./harness";

const harness = useHarness();

const CANVAS = [0x19, 0x18, 0x16];

interface Sampled {
  /** Whether each point shows the page background through the element. */
  see: boolean[];
  /** Share of the element's pixels that show the page background. */
  backgroundShare: number;
}

/** Screenshots `element` and reads its pixels at points given relative to its box. */
async function sample(page: Page, element: Locator, points: [number, number][]): Promise<Sampled> {
  const png = (await element.screenshot({ animations: "disabled" })).toString("base64");
  return page.evaluate(
    async ({ png, points, canvas }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const surface = document.createElement("canvas");
      surface.width = image.width;
      surface.height = image.height;
      const context = surface.getContext("2d")!;
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      const isBackground = (i: number) => [0, 1, 2].every((c) => Math.abs(data[i + c] - canvas[c]) <= 3);
      let background = 0;
      for (let i = 0; i < data.length; i += 4) if (isBackground(i)) background += 1;
      return {
        see: points.map(([x, y]) => isBackground((Math.round(y) * image.width + Math.round(x)) * 4)),
        backgroundShare: background / (data.length / 4),
      };
    },
    { png, points, canvas: CANVAS },
  );
}

async function centreIn(element: Locator, inner: Locator): Promise<[number, number]> {
  const [outer, box] = [await element.boundingBox(), await inner.boundingBox()];
  return [box!.x - outer!.x + box!.width / 2, box!.y - outer!.y + box!.height / 2];
}

describe("credit ticket", () => {
  it("shows the whole paper with its perforations and stub notches cut out", async () => {
    const { page, finish } = await harness.openFixture("tickets");
    await page.screenshot({ path: join(SCREENSHOTS, "credit-tickets.png") });
    for (const paper of await page.locator(".credit-ticket-paper").all()) {
      const { width, height } = (await paper.boundingBox())!;
      const points: [number, number][] = [
        await centreIn(paper, paper.locator(".credit-ticket-amount")),
        await centreIn(paper, paper.locator(".credit-ticket-bottom")),
        [1, 10.5],
        [width - 2, 10.5],
        [54, 1],
        [54, height - 2],
      ];
      const { see, backgroundShare } = await sample(page, paper, points);
      expect(see).toEqual([false, false, true, true, true, true]);
      expect(backgroundShare).toBeLessThan(0.08);
    }
    await finish();
  });
});

describe("dialog", () => {
  const state = (page: Page) =>
    page.evaluate(() => {
      const dialog = document.querySelector("dialog");
      return { mounted: dialog !== null, modal: dialog?.matches(":modal") ?? false };
    });

  it("comes back as a modal when the browser closed it and the caller keeps it", async () => {
    const { page, finish } = await harness.openFixture("dialog");
    await page.getByRole("button", { name: "Open kept dialog" }).click();
    await page.locator("dialog[open]").waitFor();
    // The first Escape is a cancel the page may refuse; the next one, without a user activation
    // in between, the browser does not let the page refuse and closes the dialog itself. Whether
    // chromium offers a cancel once more before closing depends on its timing, so the count of
    // refusals is at least two, not exactly two.
    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => Number(document.querySelector('output[aria-label="Refusals"]')?.textContent) >= 2);
    await page.waitForFunction(() => document.querySelector("dialog")?.open === true);
    expect(await state(page)).toEqual({ mounted: true, modal: true });

    await page.getByRole("button", { name: "Let it close" }).click();
    await page.keyboard.press("Escape");
    await page.locator("dialog").waitFor({ state: "detached" });
    await finish();
  });
});

describe("workspace shell at the window's minimum width", () => {
  const sidebar = (page: Page) =>
    page.evaluate(() => {
      const aside = document.querySelector<HTMLElement>(".sidebar")!;
      const toggle = aside.querySelector(".sidebar-toggle")!;
      const edge = aside.getBoundingClientRect().right;
      const outside = [...aside.querySelectorAll<HTMLElement>("*")]
        .filter((element) => element.getClientRects().length > 0 && element.getBoundingClientRect().right > edge + 0.5)
        .map((element) => element.getAttribute("class") ?? element.localName);
      return {
        label: toggle.getAttribute("aria-label"),
        expanded: toggle.getAttribute("aria-expanded"),
        width: Math.round(aside.getBoundingClientRect().width),
        ticket: aside.querySelector(".credit-ticket") !== null,
        outside,
      };
    });

  it("starts collapsed, expands on the toggle, and nothing sticks out of the sidebar", async () => {
    const { page, finish } = await harness.openFixture("shell", { viewport: { width: 760, height: 600 } });
    await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished)));
    expect(await sidebar(page)).toEqual({ label: "Expand sidebar", expanded: "false", width: 78, ticket: false, outside: [] });
    await page.screenshot({ path: join(SCREENSHOTS, "shell-760-collapsed.png") });

    await page.getByRole("button", { name: "Expand sidebar" }).click();
    expect(await sidebar(page)).toEqual({ label: "Collapse sidebar", expanded: "true", width: 260, ticket: true, outside: [] });
    await expect(page.getByRole("button", { name: "Claim credit" }).isVisible()).resolves.toBe(true);
    await page.screenshot({ path: join(SCREENSHOTS, "shell-760-expanded.png") });
    await finish();
  });
});
