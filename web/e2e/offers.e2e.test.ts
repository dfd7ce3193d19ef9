// The offer dialog and the Offers tab on the mock bridge, with the page's clock faked: the
// validity check, the reload timers, the contact inbox, the offset pager and the ad report.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { SCREENSHOTS, useHarness } from "./harness";
import { bridge, button, opened, region, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const START = Date.parse("2026-12-16T09:00:00.000Z");
// The clock stands still here once the page has opened, so that every reply's times are exact.
const NOW = START + 600_000;
const at = (ms: number) => new Date(NOW + ms).toISOString();

const OFFER = {
  valid_until: at(60_000),
  campaign_id: "campaign-1",
  offer_version: 3,
  headline: "Fresh coffee, roasted this week",
  description: "Beans from small farms.",
  image_url: null,
  partnership: false,
  website: null,
  perk: null,
  saved: false,
};

const payloads = (page: Page, action: string) =>
  page.evaluate(
    (action) =>
      window
        .__mockBridge!.calls()
        .filter((call) => call.command === "api_call" && call.args.action === action)
        .map((call) => call.args.payload as Record<string, unknown>),
    action,
  );

/** Opens the workspace on `tab`, stops the clock at NOW, and opens the offer when one is given. */
async function openAt(tab: string, offer?: Record<string, unknown>) {
  const opening = await harness.open(`/?tab=${tab}`, { overrides: SIGNED_IN, clock: START });
  const { page } = opening;
  await opened(page);
  await page.clock.pauseAt(NOW);
  if (offer) {
    await bridge.reply(page, "api_call:offer_open", { ok: offer });
    await bridge.reply(page, "take_offer_request", { ok: { placement: "placement-1", demo: false } });
    await bridge.emit(page, "Offer requested.");
  }
  return opening;
}

const dialog = (page: Page) => page.getByRole("dialog");

describe("offer validity", () => {
  it.each([
    ["65,000 ms ahead is shown", 65_000, true],
    ["65,001 ms ahead is refused", 65_001, false],
    ["already past is refused", -1, false],
  ])("an offer valid until %s", async (_, ahead, shown) => {
    const { page, finish } = await openAt("Overview", { ...OFFER, valid_until: at(ahead) });
    if (shown) {
      await dialog(page).getByRole("heading", { name: OFFER.headline }).waitFor();
      await expect(dialog(page).locator(".eyebrow").textContent()).resolves.toBe("SPONSORED OFFER");
    } else {
      await button(page, "Retry offer").waitFor();
      await dialog(page).getByText("We could not complete the safety check. Please retry shortly.").waitFor();
      await expect(dialog(page).getByRole("heading", { level: 2 }).textContent()).resolves.toBe("Your offer");
      expect(await button(page, "Save offer").count()).toBe(0);
    }
    await finish();
  });
});

describe("offer reload", () => {
  it.each([
    ["a benefit expiring in 10 s reloads after 10 s", { expires_at: at(10_000), expired: false }, 10_000],
    ["an expired benefit reloads after the validity", { expires_at: at(-5_000), expired: true }, 60_000],
  ])("%s", async (_, perk, after) => {
    const offer = { ...OFFER, perk: { title: "10% off", terms: "First order only.", redemption_code: "BEANS", ...perk } };
    const { page, finish } = await openAt("Overview", offer);
    await button(page, "Save offer").waitFor();
    await page.clock.runFor(after - 1);
    expect(await bridge.count(page, "api_call:offer_open")).toBe(1);
    await page.clock.runFor(1);
    await expect.poll(() => bridge.count(page, "api_call:offer_open")).toBe(2);
    await finish();
  });

  it("Save offer after the validity does nothing; the timer then reloads", async () => {
    const { page, finish } = await openAt("Overview", OFFER);
    await button(page, "Save offer").waitFor();
    await page.clock.setSystemTime(NOW + 60_001);
    await button(page, "Save offer").click();
    expect(await bridge.count(page, "api_call:offer_save")).toBe(0);
    await page.clock.runFor(60_000);
    await expect.poll(() => bridge.count(page, "api_call:offer_open")).toBe(2);
    expect(await bridge.count(page, "api_call:offer_save")).toBe(0);
    await finish();
  });

  it("saving sends the offer's keys and loads it again", async () => {
    const { page, finish } = await openAt("Overview", OFFER);
    await dialog(page).getByRole("combobox", { name: "Contact the advertiser" }).selectOption("pricing");
    await bridge.reply(page, "api_call:offer_open", { ok: { ...OFFER, saved: true } });
    await button(page, "Save offer").click();
    await button(page, "Remove saved offer").waitFor();
    await dialog(page).getByRole("status").filter({ hasText: "Offer saved." }).waitFor();
    await expect(payloads(page, "offer_save")).resolves.toEqual([
      { placement_id: "placement-1", campaign_id: "campaign-1", offer_version: 3, kind: "pricing" },
    ]);
    await finish();
  });
});

describe("offer kinds", () => {
  it("a partnership offer has no contact select and no Send request, but can be saved and reported", async () => {
    const { page, finish } = await openAt("Overview", { ...OFFER, partnership: true, website: "example.test", description: "" });
    await button(page, "Save offer").waitFor();
    await expect(dialog(page).locator(".eyebrow").textContent()).resolves.toBe("PARTNERSHIP OFFER");
    expect(await dialog(page).getByRole("combobox").count()).toBe(0);
    expect(await button(page, "Send request").count()).toBe(0);
    await dialog(page).getByText("Orvane partnership · example.test. This display does not add earnings.").waitFor();
    await dialog(page).getByText("Discover this Orvane partner.").waitFor();
    expect(await button(page, "Report ad").isEnabled()).toBe(true);
    await finish();
  });

  it("the example offer loads nothing and only closes", async () => {
    const { page, finish } = await openAt("Overview");
    await bridge.reply(page, "take_offer_request", { ok: { placement: "test-placement", demo: true } });
    await bridge.emit(page, "Offer requested.");
    await dialog(page).getByRole("heading", { name: "Discover something worthwhile" }).waitFor();
    await expect(dialog(page).locator(".eyebrow").textContent()).resolves.toBe("EXAMPLE OFFER");
    await expect(dialog(page).getByRole("button").allTextContents()).resolves.toEqual(["Close offer"]);
    expect(await bridge.count(page, "api_call:offer_open")).toBe(0);
    await button(page, "Close offer").click();
    await dialog(page).waitFor({ state: "detached" });
    await finish();
  });

  it("a contact request closes the offer, switches to Offers and shows its notice", async () => {
    const { page, finish } = await openAt("Overview", OFFER);
    await bridge.reply(page, "api_call:contact_create", { ok: { state: "open" } });
    await button(page, "Send request").click();
    await page.getByRole("status").filter({ hasText: "Request sent. Read the advertiser’s response in your Offers inbox." }).waitFor();
    await expect(page.locator(".page-heading .eyebrow").textContent()).resolves.toBe("Offers");
    expect(await dialog(page).count()).toBe(0);
    await page.screenshot({ path: join(SCREENSHOTS, "offers-request-sent.png") });
    await finish();
  });
});

describe("contact inbox", () => {
  const contact = {
    headline: "Fresh coffee, roasted this week",
    created_at: "2026-12-01T10:00:00Z",
    request_kind: "pricing",
    available: true,
  };

  it("an unknown reply kind and a closed conversation", async () => {
    const { page, finish } = await harness.open("/?tab=Offers", {
      overrides: {
        ...SIGNED_IN,
        "api_call:offers_page": { ok: { items: [], next_offset: null } },
        "api_call:contacts_page": {
          ok: {
            items: [
              { ...contact, id: "c-1", role: "recipient", reply_kind: "later", state: "open" },
              { ...contact, id: "c-2", role: "recipient", reply_kind: "available", state: "closed" },
            ],
            next_offset: null,
          },
        },
      },
    });
    const items = region(page, "Contact inbox").getByRole("listitem");
    await items.first().waitFor();
    await items.nth(0).getByText("Reply unavailable.").waitFor();
    await items.nth(1).getByText("Conversation closed.").waitFor();
    await expect(items.nth(1).getByRole("button").allTextContents()).resolves.toEqual(["Block contact"]);
    await bridge.reply(page, "api_call:contact_block", { ok: {} });
    await items.nth(1).getByRole("button", { name: "Block contact" }).click();
    await expect.poll(() => payloads(page, "contact_block")).toEqual([{ id: "c-2" }]);
    await expect.poll(() => bridge.count(page, "api_call:contacts_page")).toBe(2);
    await page.screenshot({ path: join(SCREENSHOTS, "offers-contact-inbox.png") });
    await finish();
  });
});

describe("saved offers pager", () => {
  const item = (n: number) => ({ campaign_id: `campaign-${n}`, placement_id: `placement-${n}`, headline: `Offer ${n}` });

  it("a second page, then 30 s of waiting, shows the first page only", async () => {
    const { page, finish } = await openAt("Overview");
    await bridge.reply(page, "api_call:offers_page", { ok: { items: [item(1)], next_offset: 1 } });
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Offers" }).click();
    const saved = region(page, "Saved offers");
    await saved.getByText("Offer 1").waitFor();
    await bridge.reply(page, "api_call:offers_page", { ok: { items: [item(2)], next_offset: null } });
    await button(page, "Load more offers").click();
    await saved.getByText("Offer 2").waitFor();
    await expect(payloads(page, "offers_page")).resolves.toEqual([{ offset: 0 }, { offset: 1 }]);
    await bridge.reply(page, "api_call:offers_page", { ok: { items: [item(1)], next_offset: 1 } });
    await page.clock.runFor(30_000);
    await saved.getByText("Offer 2").waitFor({ state: "detached" });
    await expect(saved.getByRole("listitem").locator("span").allTextContents()).resolves.toEqual(["Offer 1"]);
    await expect(payloads(page, "offers_page")).resolves.toEqual([{ offset: 0 }, { offset: 1 }, { offset: 0 }]);
    await finish();
  });
});

describe("showing again", () => {
  const becomeVisible = (page: Page) => page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));

  it("the lists empty and load page 0, the offer loads again", async () => {
    const { page, finish } = await openAt("Overview", OFFER);
    await button(page, "Save offer").waitFor();
    await becomeVisible(page);
    await expect.poll(() => bridge.count(page, "api_call:offer_open")).toBe(2);
    await button(page, "Close offer").click();

    await bridge.reply(page, "api_call:offers_page", { ok: { items: [{ campaign_id: "c-1", placement_id: "p-1", headline: "Offer 1" }], next_offset: null } });
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Offers" }).click();
    const saved = region(page, "Saved offers");
    await saved.getByText("Offer 1").waitFor();
    await bridge.hold(page, "api_call:offers_page");
    await becomeVisible(page);
    await saved.getByText("Loading offers…").waitFor();
    expect(await saved.getByText("Offer 1").count()).toBe(0);
    await bridge.release(page, "api_call:offers_page");
    await saved.getByText("Offer 1").waitFor();
    await expect(payloads(page, "offers_page")).resolves.toEqual([{ offset: 0 }, { offset: 0 }]);
    await finish();
  });
});

describe("mounting", () => {
  it.each([
    ["signed out, a real offer", false, 0],
    ["signed out, the example offer", true, 1],
  ])("%s", async (_, demo, dialogs) => {
    const { page, finish } = await harness.open("/", {
      overrides: {
        "api_call:me": { error: "invalid_session" },
        "take_offer_request": { ok: { placement: "placement-1", demo } },
      },
    });
    await opened(page);
    await expect.poll(() => bridge.count(page, "take_offer_request")).toBeGreaterThan(0);
    await page.getByRole("button", { name: "Continue with Google" }).waitFor();
    expect(await dialog(page).count()).toBe(dialogs);
    expect(await bridge.count(page, "api_call:offer_open")).toBe(0);
    await finish();
  });
});

describe("report ad", () => {
  it("a new idempotency key after a change of reason, the same one for a plain retry", async () => {
    const { page, finish } = await openAt("Overview", OFFER);
    await button(page, "Report ad").click();
    const report = page.getByRole("dialog", { name: "Report ad" });
    await report.waitFor();
    await bridge.reply(page, "api_call:support_create", { error: "support_unavailable" });
    const submit = async (count: number) => {
      await report.getByRole("button", { name: "Submit report" }).click();
      await expect.poll(() => bridge.count(page, "api_call:support_create")).toBe(count);
      await expect.poll(() => report.getByRole("button", { name: "Submit report" }).isEnabled()).toBe(true);
    };
    await submit(1);
    await submit(2);
    await report.getByRole("combobox", { name: "Report reason" }).selectOption("Unsafe destination");
    await submit(3);
    const sent = await payloads(page, "support_create");
    expect(sent[0]).toMatchObject({
      category: "ad_report",
      subject: "Misleading or fraudulent",
      message: "Misleading or fraudulent",
      placement_id: "placement-1",
    });
    expect(sent[1].idempotency_key).toBe(sent[0].idempotency_key);
    expect(sent[2].idempotency_key).not.toBe(sent[0].idempotency_key);
    expect(sent[2].subject).toBe("Unsafe destination");
    await finish();
  });
});
