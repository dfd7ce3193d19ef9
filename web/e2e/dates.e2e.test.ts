// One date display across the workspace, in chromium: a time that no view gives a format of its
// own (a sponsor benefit, the histories) reads exactly as the sessions table shows the same time,
// in the local medium date and short time; the contact inbox shows that date alone.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useHarness } from "./harness";
import { ACCOUNT, bridge, button, opened, region, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const START = Date.parse("2026-12-16T09:00:00.000Z");
const NOW = START + 600_000;
/** The time every view shows below; a day ahead, so that a benefit expiring then is still open. */
const WHEN = "2026-12-17T19:51:35.000Z";

const OVERRIDES = {
  ...SIGNED_IN,
  "api_call:sessions_page": {
    ok: {
      current_session_id: "00000000-0000-4000-8000-000000000000",
      items: [{ id: "00000000-0000-4000-8000-000000000000", current: true, label: "This computer", created_at: WHEN, updated_at: null, expires_at: null }],
      total: 1,
      more: false,
    },
  },
  "api_call:offers_page": { ok: { items: [], next_offset: null } },
  "api_call:contacts_page": {
    ok: {
      items: [{ id: "c-1", role: "recipient", headline: "Fresh coffee", created_at: WHEN, request_kind: "pricing", reply_kind: null, state: "open", available: true }],
      next_offset: null,
    },
  },
  "api_call:me": { ok: { ...ACCOUNT, available_micros: 0, pending_micros: 0, paid_micros: 0 } },
  "api_call:history_page": {
    ok: { items: [{ id: "placement-1", created_at: WHEN, state: "completed", creative: { headline: "Trail maps" }, earning_micros: 0 }], next_cursor: null },
  },
  "api_call:withdrawals_page": {
    ok: { items: [{ id: "9f8e7d6c-0000-4000-8000-000000000001", created_at: WHEN, amount_micros: 20_000_000, state: "paid" }], next_cursor: null },
  },
};

const OFFER = {
  valid_until: new Date(NOW + 60_000).toISOString(),
  campaign_id: "campaign-1",
  offer_version: 3,
  headline: "Fresh coffee",
  description: "Beans from small farms.",
  image_url: null,
  partnership: false,
  website: null,
  perk: { title: "10% off", terms: "First order only.", expires_at: WHEN, expired: false, redemption_code: null },
  saved: false,
};

const goTo = (page: Page, tab: string) => page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: tab }).click();

describe("dates", () => {
  it("offers and histories show a time as the sessions table does", async () => {
    const { page, finish } = await harness.open("/?tab=Preferences", { overrides: OVERRIDES, clock: START });
    await opened(page);
    await page.clock.pauseAt(NOW);
    const sessions = region(page, "Sign-in sessions").getByRole("table");
    const created = sessions.getByRole("row").nth(1).getByRole("cell").nth(1);
    await created.waitFor();
    const shown = (await created.textContent()) ?? "";
    expect(shown).toMatch(/2026/);

    // The contact inbox gives the day of a request only: the sessions' date without its time.
    const day = shown.slice(0, shown.lastIndexOf(", "));
    expect(day).toMatch(/2026$/);
    await goTo(page, "Offers");
    await region(page, "Contact inbox").getByText(`Your request · ${day}`, { exact: true }).waitFor();
    await bridge.reply(page, "api_call:offer_open", { ok: OFFER });
    await bridge.reply(page, "take_offer_request", { ok: { placement: "placement-1", demo: false } });
    await bridge.emit(page, "Offer requested.");
    const benefit = page.getByRole("dialog").getByRole("region", { name: "Sponsor benefit" });
    await benefit.getByText(`Available until ${shown}. Provided by the advertiser, subject to these terms.`, { exact: true }).waitFor();
    await button(page, "Close offer").click();

    await goTo(page, "Earnings");
    await region(page, "Display history").getByText(shown, { exact: true }).waitFor();
    await region(page, "Withdrawal history").getByText(shown, { exact: true }).waitFor();
    await finish();
  });
});
