// Where the page stands, in chromium at the sizes a person uses (1440 x 900 and 760 px wide): the
// sticky header is opaque and the page keeps what has focus out from under it, a new tab opens
// at its top, and a banner message set while the person is further down is scrolled into view
// while focus stays on the control that started the operation.
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { SCREENSHOTS, useHarness } from "./harness";
import { bridge, button, opened, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const WIDE = { width: 1440, height: 900 };
const NARROW = { width: 760, height: 900 };
const SIZES = [
  ["1440 x 900", WIDE],
  ["760 px wide", NARROW],
] as const;

const digest = "0123456789abcdef".repeat(4);
const TERMS = {
  version: "2026.1",
  terms: { title: "Terms of Service", body: "Use orvane fairly.", sha256: digest },
  privacy: { title: "Privacy Policy", body: "We keep what delivery needs.", sha256: digest },
};

const header = (page: Page) => page.locator(".workspace-header");
const scrollY = (page: Page) => page.evaluate(() => window.scrollY);

/** Whether the element lies whole between the header's lower edge and the window's. */
async function visibleBelowHeader(page: Page, element: Locator) {
  const [box, headerBox] = await Promise.all([element.boundingBox(), header(page).boundingBox()]);
  const height = page.viewportSize()!.height;
  return box !== null && headerBox !== null && box.y >= headerBox.y + headerBox.height - 0.5 && box.y + box.height <= height + 0.5;
}

async function campaigns(viewport: { width: number; height: number }, overrides: Record<string, unknown> = {}) {
  const opening = await harness.open("/?tab=Campaigns", {
    viewport,
    reducedMotion: "reduce",
    overrides: {
      ...SIGNED_IN,
      "api_call:campaigns": { ok: [] },
      "api_call:funding_page": { ok: { items: [], next_cursor: null } },
      ...(overrides as Record<string, never>),
    },
  });
  await opened(opening.page);
  await opening.page.getByRole("form", { name: "New campaign" }).waitFor();
  return opening;
}

describe("the header", () => {
  it.each(SIZES)("at %s is opaque, and as high as the page says it covers", async (_name, viewport) => {
    const { page, finish } = await campaigns(viewport);
    const look = await header(page).evaluate((element) => {
      const style = getComputedStyle(element);
      return {
        background: style.backgroundColor,
        height: element.getBoundingClientRect().height,
        padding: parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--workspace-header-height")),
      };
    });
    expect(look.background).toBe("rgb(25, 24, 22)");
    expect(look.padding).toBe(look.height);
    await finish();
  });

  it("keeps a field that receives focus out from under it", async () => {
    const { page, finish } = await campaigns(WIDE);
    const field = page.getByLabel("Destination URL");
    // Focus on the field before it; then the page turned until the field is half under the
    // header's lower edge. The Tab key moves on to it.
    await page.getByLabel("Offer details").focus();
    await page.evaluate(() => {
      const input = document.querySelector<HTMLElement>("input[type=url]")!;
      const headerBottom = document.querySelector(".workspace-header")!.getBoundingClientRect().bottom;
      window.scrollBy(0, input.getBoundingClientRect().top - headerBottom + 20);
    });
    expect(await visibleBelowHeader(page, field)).toBe(false);
    await page.keyboard.press("Tab");
    await expect(page.evaluate(() => document.activeElement?.getAttribute("type"))).resolves.toBe("url");
    expect(await visibleBelowHeader(page, field)).toBe(true);
    await finish();
  });
});

describe("a tab change", () => {
  it.each(["Overview", "Earnings", "Campaigns"])("from far down Preferences opens %s at its top", async (tab) => {
    const { page, finish } = await harness.open("/?tab=Preferences", { viewport: WIDE, reducedMotion: "reduce", overrides: SIGNED_IN });
    await opened(page);
    await page.locator("main:not([aria-busy])").waitFor();
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    expect(await scrollY(page)).toBeGreaterThan(300);
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: tab }).click();
    await expect(page.locator(".page-heading .eyebrow").textContent()).resolves.toBe(tab);
    expect(await scrollY(page)).toBe(0);
    await finish();
  });
});

describe("a refusal in the banner", () => {
  it.each([
    ["a local website", "http://localhost"],
    ["a script address", "javascript:alert(1)"],
  ])("for %s is the product's own text, brought into view, with focus kept on the button", async (_name, address) => {
    const { page, finish } = await campaigns(WIDE);
    await page.getByLabel("Destination URL").fill(address);
    const create = button(page, "Create campaign");
    await create.click();
    const banner = page.getByRole("alert").filter({ hasText: "Use a public HTTPS website." });
    await banner.waitFor();
    expect(await visibleBelowHeader(page, banner)).toBe(true);
    await expect(create.evaluate((element) => element === document.activeElement)).resolves.toBe(true);
    await page.screenshot({ path: join(SCREENSHOTS, `page-scroll-refusal-${address.replace(/\W+/g, "-")}.png`) });
    // The person mends the address and creates the campaign.
    await page.getByLabel("Destination URL").fill("https://bakery.example.com");
    await bridge.reply(page, "api_call:create_campaign", { ok: { funding_source: "checkout", promo_claim_id: null } });
    await create.click();
    const created = page.getByRole("status").filter({ hasText: "Campaign created for review. Add budget after the offer is approved." });
    await created.waitFor();
    expect(await visibleBelowHeader(page, created)).toBe(true);
    await finish();
  });

  it("for a 20 MB picture is brought into view", async () => {
    const { page, finish } = await campaigns(NARROW);
    await page.getByLabel("Logo or image").scrollIntoViewIfNeeded();
    await page.getByLabel("Logo or image").setInputFiles({ name: "huge.png", mimeType: "image/png", buffer: Buffer.alloc(20_000_000) });
    const banner = page.getByRole("alert").filter({ hasText: "Choose a PNG, JPEG or WebP up to 5 MB." });
    await banner.waitFor();
    expect(await visibleBelowHeader(page, banner)).toBe(true);
    await finish();
  });

  // Chromium keeps focus on a control while it is disabled; WebKit drops it to the page, which
  // the second case does by hand while the reply is held.
  const FOCUS_KEPT = [
    ["kept on the disabled button", false],
    ["dropped while the button is disabled", true],
  ] as const;

  it.each(FOCUS_KEPT)("from the service, with focus %s, leaves focus on the button", async (_name, drop) => {
    const { page, finish } = await campaigns(WIDE);
    await page.getByLabel("Destination URL").fill("https://bakery.example.com");
    await bridge.hold(page, "api_call:create_campaign");
    const create = button(page, "Create campaign");
    await create.click();
    if (drop) await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await bridge.release(page, "api_call:create_campaign", { error: "campaign_limit" });
    const banner = page.getByRole("alert").filter({ hasText: "You have 100 active campaigns." });
    await banner.waitFor();
    await expect.poll(() => create.evaluate((element) => element === document.activeElement)).toBe(true);
    expect(await visibleBelowHeader(page, banner)).toBe(true);
    await finish();
  });

  it.each(FOCUS_KEPT)("the Terms agreed, with focus %s: the notice comes into view, focus goes back to the button", async (_name, drop) => {
    // The launch-credit ticket above the form puts the button a screen below the banner.
    const { page, finish } = await campaigns(NARROW, {
      "api_call:promo_status": { ok: { can_claim: true, promotion: { credit_micros: 25_000_000, name: "Launch" }, claim: null } },
      "api_call:policy_status": { ok: { enforced: true, accepted: false, accepted_at: null, current: TERMS } },
      "api_call:policy_accept": { ok: { enforced: true, accepted: true, accepted_at: "2026-03-01T10:20:30Z", current: TERMS } },
    });
    await page.getByLabel("Destination URL").fill("https://bakery.example.com");
    await bridge.hold(page, "api_call:create_campaign");
    const create = button(page, "Create campaign");
    await create.click();
    if (drop) await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await bridge.release(page, "api_call:create_campaign", { error: "policy_required" });
    await page.getByRole("checkbox", { name: "I have read and agree to the Terms and Privacy Policy" }).check();
    await button(page, "Agree").click();
    const agreed = page.getByRole("status").filter({ hasText: "Agreement recorded. You can continue your task." });
    await agreed.waitFor();
    await expect(create.evaluate((element) => element === document.activeElement)).resolves.toBe(true);
    await expect.poll(() => visibleBelowHeader(page, agreed)).toBe(true);
    await finish();
  });

  it("stays where it is when it is already in view", async () => {
    const { page, finish } = await campaigns(WIDE);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.getByLabel("Destination URL").fill("http://localhost");
    await page.getByLabel("Destination URL").press("Enter");
    await page.getByRole("alert").filter({ hasText: "Use a public HTTPS website." }).waitFor();
    expect(await scrollY(page)).toBe(0);
    await finish();
  });
});
