// The money histories' cells in chromium: a cell of two parts (a headline over its date, an
// amount over its payment kind) shows them as two lines, never as one run-together text.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useHarness } from "./harness";
import { ACCOUNT, opened, region, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const CAMPAIGN_ID = "3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607";
const CHECKOUT = {
  id: "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a",
  campaign_id: CAMPAIGN_ID,
  created_at: "2026-12-15T10:00:00.000Z",
  amount_micros: 5_000_000,
  environment: "live",
  provider: "stripe",
  state: "paid",
  request_key: "b1b2c3d4-e5f6-4a7b-9c9d-0e1f2a3b4c5d",
};
const DISPLAY = {
  id: "placement-1",
  created_at: "2026-12-15T10:00:00.000Z",
  state: "completed",
  creative: { headline: "Trail maps" },
  delivery_kind: "promo",
  earning_micros: 0,
  released_at: "2026-12-22T10:00:00.000Z",
};
const WITHDRAWAL = { id: "9f8e7d6c-0000-4000-8000-000000000001", created_at: "2026-12-10T10:00:00.000Z", amount_micros: 20_000_000, state: "paid", provider: "stripe" };

/** The lines the cell shows, as the page lays them out. */
const lines = (cell: Locator) => cell.evaluate((element) => (element as HTMLElement).innerText.split("\n").map((line) => line.trim()));

/** The rows' cells of the table in the named region, by column header. */
async function cells(page: Page, regionName: string, headers: string[]) {
  const table = region(page, regionName).getByRole("table");
  await table.getByRole("row").nth(1).waitFor();
  const all = await table.getByRole("columnheader").allTextContents();
  return Object.fromEntries(headers.map((header) => [header, table.getByRole("row").nth(1).getByRole("cell").nth(all.indexOf(header))]));
}

describe("history cells", () => {
  it("the checkout history shows the campaign over its date, the amount over its payment", async () => {
    const { page, finish } = await harness.open("/?tab=Campaigns", {
      overrides: {
        ...SIGNED_IN,
        "api_call:campaigns": { ok: [{ id: CAMPAIGN_ID, headline: "Fresh bread, baked at dawn", state: "paused", funded_micros: 5_000_000 }] },
        "api_call:funding_page": { ok: { items: [CHECKOUT], next_cursor: null } },
      },
    });
    await opened(page);
    const row = await cells(page, "Checkout history", ["Campaign / date", "Amount"]);
    const [campaign, date] = await lines(row["Campaign / date"]);
    expect(campaign).toBe("Fresh bread, baked at dawn");
    expect(date).toMatch(/2026.* · 9d8c7b6a$/);
    await expect(lines(row.Amount)).resolves.toEqual(["€5.00", "Live payment · Stripe"]);
    await finish();
  });

  it("the display and withdrawal histories show each value over its note", async () => {
    const { page, finish } = await harness.open("/?tab=Earnings", {
      overrides: {
        ...SIGNED_IN,
        "api_call:me": { ok: { ...ACCOUNT, available_micros: 0, pending_micros: 0, paid_micros: 0 } },
        "api_call:history_page": { ok: { items: [DISPLAY], next_cursor: null } },
        "api_call:withdrawals_page": { ok: { items: [WITHDRAWAL], next_cursor: null } },
      },
    });
    await opened(page);
    const display = await cells(page, "Display history", ["Ad", "Earning", "Release"]);
    const [headline, shown] = await lines(display.Ad);
    expect(headline).toBe("Trail maps");
    expect(shown).toMatch(/2026/);
    await expect(lines(display.Earning)).resolves.toEqual(["€0.0000", "Promo credit · no earnings"]);
    const [released, on] = await lines(display.Release);
    expect(released).toBe("Released");
    expect(on).toMatch(/2026/);
    const withdrawal = await cells(page, "Withdrawal history", ["Date"]);
    const [requested, request] = await lines(withdrawal.Date);
    expect(requested).toMatch(/2026/);
    expect(request).toBe("Request 9f8e7d6c");
    await finish();
  });
});
