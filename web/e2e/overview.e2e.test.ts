// The Overview on the mock bridge: the setup preferences and their quick setup, the campaign
// checklist, the interests chooser and the launch-credit ticket's amount.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { SCREENSHOTS, useHarness } from "./harness";
import { ACCOUNT, bridge, button, opened, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const FRESH = { role: null, interest_category_ids: [], onboarding_completed_version: 0, onboarding_dismissed: false };
const DONE = { ...FRESH, role: "recipient", onboarding_completed_version: 1 };
const categories = (count: number) => Array.from({ length: count }, (_, index) => ({ id: `c${index}`, label: `Category ${index + 1}` }));

const signedIn = (profile: unknown, account: Record<string, unknown> = {}) => ({
  ...SIGNED_IN,
  "api_call:me": { ok: { ...ACCOUNT, ad_categories: categories(3), ...account } },
  "api_call:growth_profile": { ok: profile },
  "api_call:growth_profile_update": { ok: profile },
  "api_call:growth_discovery": { ok: { items: [] } },
});

const navigate = (page: Page, tab: string) =>
  tab === "Preferences"
    ? button(page, "Account preferences").click()
    : page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: tab }).click();
const setupBadge = (page: Page) => page.locator(".quick-setup .badge-label");
const lastUpdate = (page: Page) =>
  page.evaluate(() => window.__mockBridge!.calls().filter((call) => call.args.action === "growth_profile_update").at(-1)?.args.payload);

describe("setup preferences", () => {
  it.each([
    ["21 interests", { ...FRESH, interest_category_ids: categories(21).map((category) => category.id) }],
    ["role viewer", { ...FRESH, role: "viewer" }],
    ["a negative completed version", { ...FRESH, onboarding_completed_version: -1 }],
  ])("a profile with %s fails; no quick setup, and Preferences offers the retry that loads it", async (_, profile) => {
    const { page, finish } = await harness.open("/", { overrides: signedIn(profile) });
    await opened(page);
    await page.locator(".stat-grid").waitFor();
    await navigate(page, "Preferences");
    await button(page, "Retry setup preferences").waitFor();
    await expect(page.locator(".setup-section").textContent()).resolves.toContain(
      "Setup preferences are temporarily unavailable. Your current display settings still apply.",
    );
    await bridge.reply(page, "api_call:growth_profile", { ok: DONE });
    await button(page, "Retry setup preferences").click();
    await button(page, "Open quick setup").waitFor();
    expect(await bridge.count(page, "api_call:growth_profile")).toBe(2);
    await navigate(page, "Overview");
    await page.locator(".stat-grid").waitFor();
    expect(await page.locator(".quick-setup").count()).toBe(0);
    await finish();
  });

  it("Skip setup hides the quick setup; Open quick setup brings it back at step 0", async () => {
    const { page, finish } = await harness.open("/", { overrides: signedIn(FRESH) });
    await opened(page);
    await expect(setupBadge(page).textContent()).resolves.toBe("Quick setup · 1 of 3");
    await button(page, "Earn rewards").click();
    await button(page, "Continue").click();
    await expect(setupBadge(page).textContent()).resolves.toBe("Quick setup · 2 of 3");
    await bridge.reply(page, "api_call:growth_profile_update", { ok: { ...FRESH, role: "recipient", onboarding_dismissed: true } });
    await button(page, "Skip setup").click();
    await page.getByRole("status").filter({ hasText: "Setup skipped. Reopen it from Preferences any time." }).waitFor();
    expect(await page.locator(".quick-setup").count()).toBe(0);
    await expect(lastUpdate(page)).resolves.toEqual({ onboarding_dismissed: true });

    await navigate(page, "Preferences");
    await bridge.reply(page, "api_call:growth_profile_update", { ok: { ...FRESH, role: "recipient" } });
    await button(page, "Open quick setup").click();
    await expect(setupBadge(page).textContent()).resolves.toBe("Quick setup · 1 of 3");
    await expect(page.locator(".page-heading .eyebrow").textContent()).resolves.toBe("Overview");
    await expect(lastUpdate(page)).resolves.toEqual({ onboarding_completed_version: 0, onboarding_dismissed: false });
    await expect(button(page, "Earn rewards").getAttribute("aria-pressed")).resolves.toBe("true");
    await finish();
  });

  it("a recipient saves choices and preferences, then finishing hides the quick setup", async () => {
    const { page, finish } = await harness.open("/", { overrides: signedIn(FRESH) });
    await opened(page);
    await button(page, "Earn rewards").click();
    await button(page, "Continue").click();
    await page.getByRole("checkbox", { name: "Category 2" }).check();
    await page.getByLabel("Ad frequency on this computer").selectOption("3");
    await button(page, "Save choices").click();
    await expect(setupBadge(page).textContent()).resolves.toBe("Quick setup · 3 of 3");
    await expect(page.getByRole("heading", { name: "You choose when ads start" }).evaluate((node) => node === document.activeElement)).resolves.toBe(true);
    await expect(lastUpdate(page)).resolves.toEqual({ role: "recipient", interest_category_ids: ["c1"] });
    const saved = await page.evaluate(() => window.__mockBridge!.calls().filter((call) => call.command === "preferences_set").at(-1)?.args);
    expect(saved).toMatchObject({ preferences: { display_interval_minutes: 3, mode: "menu", enabled: false } });
    await page.screenshot({ path: join(SCREENSHOTS, "overview-quick-setup.png") });
    await bridge.reply(page, "api_call:growth_profile_update", { ok: { ...DONE } });
    await button(page, "Finish setup for later").click();
    await page.getByRole("status").filter({ hasText: "Setup saved. You can change it any time in Preferences." }).waitFor();
    expect(await page.locator(".quick-setup").count()).toBe(0);
    await expect(lastUpdate(page)).resolves.toEqual({ role: "recipient", onboarding_completed_version: 1, onboarding_dismissed: false });
    await finish();
  });

  it("a failing update leaves the step where it was and shows the error", async () => {
    const { page, finish } = await harness.open("/", { overrides: signedIn(FRESH) });
    await opened(page);
    await bridge.reply(page, "api_call:growth_profile_update", { ok: { ...FRESH, role: "viewer" } });
    await button(page, "Promote my product").click();
    await button(page, "Continue").click();
    await page.getByRole("alert").filter({ hasText: "Setup preferences are unavailable." }).waitFor();
    await expect(setupBadge(page).textContent()).resolves.toBe("Quick setup · 1 of 3");
    await finish();
  });
});

describe("campaign checklist", () => {
  const approved = { id: "c1", state: "running", review_status: "approved", funded_micros: 20_000_000, spent_micros: 1_000_000 };
  it.each([
    ["a paid, running campaign", { ...approved }, ["Done", "Done", "Done", "Done"]],
    ["a partner campaign with budget", { ...approved, funding_source: "partner" }, ["Done", "Done", "", ""]],
  ])("%s marks its steps", async (_, campaign, badges) => {
    const { page, finish } = await harness.open("/", { overrides: { ...signedIn(FRESH), "api_call:campaigns": { ok: [campaign] } } });
    await opened(page);
    await button(page, "Promote my product").click();
    await button(page, "Continue").click();
    const steps = page.locator(".campaign-checklist li");
    await page.locator(".campaign-checklist .badge").first().waitFor();
    await expect(steps.evaluateAll((items) => items.map((item) => item.querySelector(".badge")?.textContent ?? ""))).resolves.toEqual(badges);
    await finish();
  });

  it("an unreadable campaign list says the progress is unavailable", async () => {
    const { page, finish } = await harness.open("/", { overrides: { ...signedIn(FRESH), "api_call:campaigns": { error: "Service temporarily unavailable." } } });
    await opened(page);
    await button(page, "Promote my product").click();
    await button(page, "Continue").click();
    await page.getByText("Current campaign progress is unavailable. Open Campaigns to check its status.").waitFor();
    await finish();
  });
});

describe("interests chooser", () => {
  it("stops at 20: the other options are disabled and the help says so", async () => {
    const { page, finish } = await harness.open("/?tab=Preferences", { overrides: signedIn(DONE, { ad_categories: categories(21) }) });
    await opened(page);
    const boxes = page.locator(".interests-chooser input[type=checkbox]");
    await boxes.first().waitFor();
    for (let index = 0; index < 20; index += 1) await boxes.nth(index).check();
    await expect(boxes.nth(20).isDisabled()).resolves.toBe(true);
    await expect(page.locator(".interests-limit").textContent()).resolves.toBe("You can choose up to 20 interests.");
    await boxes.nth(0).uncheck();
    await expect(boxes.nth(20).isEnabled()).resolves.toBe(true);
    expect(await page.locator(".interests-limit").count()).toBe(0);
    await boxes.nth(20).check();
    await button(page, "Save interests").click();
    const saved = (await lastUpdate(page)) as { interest_category_ids: string[] };
    expect(saved.interest_category_ids).toHaveLength(20);
    await finish();
  });
});

describe("overview", () => {
  it("shows the cards and the status line; start and pause go through preferences_set", async () => {
    const account = { available_micros: 12_480_000, pending_micros: 3_152_500 };
    const { page, finish } = await harness.open("/", { overrides: signedIn(DONE, account) });
    await opened(page);
    await expect(page.locator(".stat .stat-value").allTextContents()).resolves.toEqual(["€12.48", "€3.1525", "Menu bar", "Paused"]);
    await expect(page.locator(".overview-status").textContent()).resolves.toBe("Ads are paused. You decide when to start.");
    const enabledInfo = await page.evaluate(async () => {
      const info = (await window.webkit!.messageHandlers!.orvane!.postMessage({ key: "mock-bridge-key-0123456789abcdef", command: "app_info", args: {} })) as { ok: { preferences: Record<string, unknown> } };
      return { ...info.ok, preferences: { ...info.ok.preferences, enabled: true } };
    });
    await bridge.reply(page, "app_info", { ok: enabledInfo });
    await button(page, "Start receiving ads").click();
    await button(page, "Pause ads").waitFor();
    await expect(page.locator(".overview-status").textContent()).resolves.toBe("Ready. Waiting for an eligible placement.");
    await expect(page.locator(".stat .stat-value").nth(3).textContent()).resolves.toBe("Enabled");
    await page.screenshot({ path: join(SCREENSHOTS, "overview.png"), fullPage: true });
    await bridge.restore(page, "app_info");
    await button(page, "Pause ads").click();
    await button(page, "Start receiving ads").waitFor();
    await expect(page.locator(".overview-status").textContent()).resolves.toBe("Ads are paused. You decide when to start.");
    await finish();
  });

  it("reads the balances through the money display: thousands grouped, a half of the last place rounded up", async () => {
    const account = { available_micros: 1_234_567_890, pending_micros: 1_005_050 };
    const { page, finish } = await harness.open("/", { overrides: signedIn(DONE, account) });
    await opened(page);
    await expect(page.locator(".stat .stat-value").allTextContents()).resolves.toEqual(["€1,234.57", "€1.0051", "Menu bar", "Paused"]);
    await finish();
  });

  it("saved discoveries: a matching item has its badge and opens its offer", async () => {
    const items = [{ placement_id: "p1", campaign_id: "c1", headline: "Fresh coffee", category_label: "Food and drink", matches_interest: true }];
    const { page, finish } = await harness.open("/", {
      overrides: { ...signedIn({ ...DONE, interest_category_ids: ["c0"] }), "api_call:growth_discovery": { ok: { items } } },
    });
    await opened(page);
    const panel = page.getByRole("region", { name: "Saved for your interests" });
    await panel.waitFor();
    const item = panel.locator(".discovery");
    await expect(item.textContent()).resolves.toBe("Fresh coffeeFood and drinkMatches your interests");
    await item.click();
    await page.getByRole("dialog").waitFor();
    await expect
      .poll(() =>
        page.evaluate(() =>
          window.__mockBridge!.calls()
            .filter((call) => call.command === "api_call" && call.args.action === "offer_open")
            .map((call) => (call.args.payload as { placement_id?: string }).placement_id),
        ),
      )
      .toEqual(["p1"]);
    await finish();
  });
});

describe("launch-credit ticket", () => {
  it.each([
    [50_000_000, "€50"],
    [12_500_000, "€12.50"],
    [1_000_000_000, "€1,000"],
    [1_005_000, "€1.01"],
  ])("%d micros reads %s", async (micros, text) => {
    const { page, finish } = await harness.open("/", {
      overrides: { ...signedIn(DONE), "api_call:promo_status": { ok: { can_claim: true, promotion: { credit_micros: micros }, claim: null } } },
    });
    await opened(page);
    await expect(page.locator(".sidebar .credit-ticket .credit-ticket-amount").textContent()).resolves.toBe(text);
    await finish();
  });
});
