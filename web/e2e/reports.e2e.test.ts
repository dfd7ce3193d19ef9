// The Reports tab on the mock bridge, with the page's clock set: the UTC period sent, the daily
// chart's bars, the empty and failure states, the earnings view and the outcome report.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { MockReply } from "../src/testing/mock-bridge";
import { useHarness } from "./harness";
import { bridge, opened, region, sent, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const MARCH_5 = Date.parse("2027-03-05T18:30:00.000Z");
const FEATURES = { ok: { version: 1, paid_continuation: true, offer_perks: true, outcome_reports: true } };

const amounts = (completed: number | string) => ({ completed, clicked: 1, spend_micros: 250_000, earnings_micros: 3500 });
const report = (fields: Record<string, unknown> = {}) => ({
  from: "2027-02-04",
  to: "2027-03-05",
  summary: amounts(12),
  daily: [
    { day: "2027-02-10", ...amounts(4) },
    { day: "2027-03-05", ...amounts("8") },
  ],
  categories: [{ category_id: "c1", label: "", ...amounts(12) }],
  modes: [{ mode: "menu", ...amounts(7) }, { mode: "card", ...amounts(5) }],
  campaigns: [{ campaign_id: "k1", label: "Fresh coffee", ...amounts(12) }],
  devices: [{ device_id: "d1", label: "", ...amounts(12) }],
  devices_lifetime: [{ device_id: "d1", label: "Studio Mac", completed: "1234" }],
  ...fields,
});
const OUTCOMES = {
  summary: {
    unique_reach: 1200,
    saved_offers: 3,
    contact_requests: 2,
    cash_spend_micros: 1_500_000,
    cost_per_paid_contact_micros: null,
    paid_contact_requests: 0,
  },
  delivery: [
    { delivery_kind: "promo", completed: 9, unique_reach: 8, saved_offers: 1, contact_requests: 1, cash_spend_micros: 0, promo_used_micros: 90_000 },
  ],
};

async function openReports(overrides: Record<string, MockReply> = {}, tab = "Reports") {
  const opening = await harness.open(`/?tab=${tab}`, {
    clock: MARCH_5,
    overrides: {
      ...SIGNED_IN,
      "api_call:ad_report": { ok: report() },
      "api_call:campaign_outcomes": { ok: OUTCOMES },
      "api_call:growth_advertiser_status": FEATURES,
      ...overrides,
    },
  });
  await opened(opening.page);
  return opening;
}

const timeline = (page: Page) => region(page, "Each day adds up.");
const bars = (page: Page) => timeline(page).locator(".report-bar");

describe("the report's period", () => {
  it("asks for the last 30 UTC days first, and 27 February to 5 March for 7 days", async () => {
    const { page, finish } = await openReports();
    await timeline(page).getByText("2027-02-04 – 2027-03-05 · UTC").waitFor();
    await page.getByLabel("Period", { exact: true }).selectOption({ label: "Last 7 days" });
    await expect.poll(() => sent(page, "api_call:ad_report")).toContainEqual({ view: "advertiser", from: "2027-02-27", to: "2027-03-05" });
    expect((await sent(page, "api_call:ad_report"))[0]).toEqual({ view: "advertiser", from: "2027-02-04", to: "2027-03-05" });
    await finish();
  });
});

describe("the daily chart", () => {
  it("draws a bar for every day of the period, the missing days empty at the minimum height", async () => {
    const { page, finish } = await openReports();
    await timeline(page).getByRole("img", { name: "Daily eligible displays, 12 total. Exact values follow in the daily records." }).waitFor();
    expect(await bars(page).count()).toBe(30);
    const empty = bars(page).and(page.locator("[data-empty]"));
    expect(await empty.count()).toBe(28);
    expect(await empty.evaluateAll((found) => found.every((bar) => (bar as HTMLElement).style.height === "2%"))).toBe(true);
    expect(await bars(page).last().getAttribute("title")).toBe("2027-03-05: 8 displays");
    expect(await bars(page).last().evaluate((bar) => (bar as HTMLElement).style.height)).toBe("100%");
    await timeline(page).getByText("Peak: 8 displays / day").waitFor();
    await finish();
  });

  it("makes one display the peak and draws its bar at full height", async () => {
    const single = report({ summary: amounts(1), daily: [{ day: "2027-03-01", ...amounts(1) }] });
    const { page, finish } = await openReports({ "api_call:ad_report": { ok: single } });
    await timeline(page).getByText("Peak: 1 displays / day").waitFor();
    expect(await page.locator('.report-bar[title="2027-03-01: 1 displays"]').evaluate((bar) => (bar as HTMLElement).style.height)).toBe("100%");
    await finish();
  });

  it.each([
    ["an inverted period", { from: "2027-03-05", to: "2027-02-04" }],
    ["a ten-year period", { from: "2017-03-05", to: "2027-03-05" }],
  ])("is left out for %s while the rest of the report shows", async (_, period) => {
    const { page, finish } = await openReports({ "api_call:ad_report": { ok: report(period) } });
    await timeline(page).getByText(`${period.from} – ${period.to} · UTC`).waitFor();
    await region(page, "Categories").getByRole("cell", { name: "Uncategorized" }).waitFor();
    await page.getByText("Eligible displays").waitFor();
    expect(await bars(page).count()).toBe(0);
    await finish();
  });

  it("gives way to the empty texts when nothing was displayed", async () => {
    const empty = report({ summary: amounts(0), daily: [], categories: [], modes: [], campaigns: [] });
    const { page, finish } = await openReports({ "api_call:ad_report": { ok: empty } });
    await timeline(page).getByText("Room for your first display.").waitFor();
    await timeline(page).getByText("Approved, funded campaigns appear here as delivery completes.").waitFor();
    expect(await bars(page).count()).toBe(0);
    expect(await region(page, "Placements").getByText("No eligible displays in this period.").count()).toBe(1);
    await finish();
  });
});

describe("the report's views", () => {
  it("shows the advertiser's outcome report, with “—” for a cost that cannot be computed", async () => {
    const { page, finish } = await openReports();
    const outcomes = region(page, "People and interest in your offer.");
    await outcomes.getByText("Cost per paid contact", { exact: true }).waitFor();
    expect(await outcomes.locator(".stat").filter({ hasText: "Cost per paid contact" }).locator(".stat-value").textContent()).toBe("—");
    await outcomes.getByRole("rowheader", { name: "Launch credit" }).waitFor();
    await outcomes.getByText("€1.5000").waitFor();
    expect(await sent(page, "api_call:campaign_outcomes")).toEqual([{ from: "2027-02-04", to: "2027-03-05" }]);
    await finish();
  });

  it("for “My earnings” drops the campaign select, the campaign and the outcome report", async () => {
    const campaigns = { ok: [{ id: "k1", headline: "Fresh coffee" }] };
    const { page, finish } = await openReports({ "api_call:campaigns": campaigns }, "Campaigns");
    await page.getByRole("button", { name: "Reports" }).first().click();
    await page.getByLabel("Campaign", { exact: true }).selectOption({ label: "Fresh coffee" });
    await expect
      .poll(() => sent(page, "api_call:ad_report"))
      .toContainEqual({ view: "advertiser", from: "2027-02-04", to: "2027-03-05", campaign_id: "k1" });
    await expect.poll(() => sent(page, "api_call:campaign_outcomes")).toContainEqual({ from: "2027-02-04", to: "2027-03-05", campaign_id: "k1" });

    await page.getByLabel("Report", { exact: true }).selectOption({ label: "My earnings" });
    await expect.poll(() => sent(page, "api_call:ad_report")).toContainEqual({ view: "recipient", from: "2027-02-04", to: "2027-03-05" });
    await page.getByText("Earnings credited").waitFor();
    expect(await page.getByLabel("Campaign", { exact: true }).count()).toBe(0);
    expect(await region(page, "People and interest in your offer.").count()).toBe(0);
    await region(page, "Devices").getByRole("cell", { name: "Unnamed" }).waitFor();
    await region(page, "Your devices, all time.").getByText("1,234 displays").waitFor();
    await finish();
  });

  it("shows its own failure text and keeps the filters usable", async () => {
    const { page, finish } = await openReports({ "api_call:ad_report": { error: "network_error" } });
    await page.getByText("We couldn’t load your report. Your balances are unaffected.").waitFor();
    await bridge.reply(page, "api_call:ad_report", { ok: report() });
    await page.getByRole("button", { name: "Refresh report" }).click();
    await timeline(page).waitFor();
    await finish();
  });
});
