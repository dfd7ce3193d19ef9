// The Campaigns tab in chromium on the mock bridge: a chosen picture converted to the creative's
// PNG and uploaded once across retries, and the list's rows. With ORVANE_RECORD_CONVERTED set, the
// converted files are written to decoder-service/tests/converted/, which the decoder's tests
// check against the PNG rules and decode through ArtDecoder.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { acceptablePng } from "../src/views/campaigns/png-rules";
import { SCREENSHOTS, useHarness } from "./harness";
import { bridge, button, opened, SIGNED_IN } from "./workspace-page";

const harness = useHarness();
const CONVERTED = join(import.meta.dirname, "..", "..", "decoder-service", "tests", "converted");

const payloads = (page: Page, action: string) =>
  page.evaluate(
    (action) =>
      window
        .__mockBridge!.calls()
        .filter((call) => call.command === "api_call" && call.args.action === action)
        .map((call) => call.args.payload as Record<string, unknown>),
    action,
  );

async function openCampaigns(overrides: Record<string, unknown> = {}) {
  const opening = await harness.open("/?tab=Campaigns", {
    overrides: {
      ...SIGNED_IN,
      "api_call:campaigns": { ok: [] },
      "api_call:upload_asset": { ok: { id: "6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7e6a13" } },
      "api_call:create_campaign": { ok: { funding_source: "checkout", promo_claim_id: null } },
      ...(overrides as Record<string, never>),
    },
  });
  await opened(opening.page);
  await opening.page.getByRole("form", { name: "New campaign" }).waitFor();
  return opening;
}

/** A picture drawn in the page and encoded there: a gradient, the top-left pixel as `corner`. */
async function drawPicture(page: Page, width: number, height: number, type: string, corner: "opaque" | "clear") {
  const base64 = await page.evaluate(
    async ({ width, height, type, corner }) => {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext("2d")!;
      const gradient = context.createLinearGradient(0, 0, width, height);
      gradient.addColorStop(0, "#c0392b");
      gradient.addColorStop(1, "#2980b9");
      context.fillStyle = gradient;
      context.fillRect(0, 0, width, height);
      if (corner === "clear") context.clearRect(0, 0, 8, 8);
      const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), type, 0.9));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let binary = "";
      for (const byte of bytes) binary += String.fromCharCode(byte);
      return btoa(binary);
    },
    { width, height, type, corner },
  );
  return Buffer.from(base64, "base64");
}

async function choose(page: Page, name: string, mimeType: string, buffer: Buffer) {
  await page.getByLabel("Logo or image").setInputFiles({ name, mimeType, buffer });
  await page.getByText(name, { exact: true }).waitFor();
}

async function submit(page: Page) {
  await button(page, "Create campaign").click();
  await page.waitForFunction(() => !document.querySelector("button[type=submit]")?.hasAttribute("disabled"));
}

/** Width, height, colour type and the first pixel's alpha of a PNG with one pass of rows. */
function readPng(png: Buffer) {
  const data: Buffer[] = [];
  for (let offset = 8; offset < png.length; ) {
    const length = png.readUInt32BE(offset);
    if (png.toString("latin1", offset + 4, offset + 8) === "IDAT") data.push(png.subarray(offset + 8, offset + 8 + length));
    offset += length + 12;
  }
  // The first pixel of the first row is stored as it is under every filter type.
  const rows = inflateSync(Buffer.concat(data));
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20), colourType: png[25], firstAlpha: rows[4] };
}

describe("image conversion", () => {
  it.each([
    ["an opaque 2000 x 1000 JPEG", "photo.jpg", "image/jpeg", 2000, 1000, "opaque", { width: 512, height: 256, firstAlpha: 254 }],
    ["a PNG whose first pixel is transparent", "logo.png", "image/png", 300, 200, "clear", { width: 300, height: 200, firstAlpha: 0 }],
  ] as const)("%s becomes an RGBA PNG the desktop accepts", async (_name, file, type, width, height, corner, expected) => {
    const { page, finish } = await openCampaigns();
    await choose(page, file, type, await drawPicture(page, width, height, type, corner));
    await page.getByLabel("Destination URL").fill("https://bakery.example.com");
    await submit(page);
    const [upload] = await payloads(page, "upload_asset");
    const png = Buffer.from(String(upload.png_base64), "base64");
    expect(readPng(png)).toEqual({ ...expected, colourType: 6 });
    expect(acceptablePng(png)).toBe(true);
    if (process.env.ORVANE_RECORD_CONVERTED) writeFileSync(join(CONVERTED, `chromium-${file.replace(/\.\w+$/, "")}.png`), png);
    await page.screenshot({ path: join(SCREENSHOTS, `campaigns-${file}.png`), fullPage: true });
    await finish();
  });

  const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#c0392b"/></svg>';
  it.each([
    ["a file of another type", "logo.gif", "image/gif", Buffer.from("GIF89a")],
    ["an SVG saved as .png, which the view cannot decode", "logo.png", "image/png", Buffer.from(SVG)],
  ])("refuses %s with the product's own text", async (_name, file, type, buffer) => {
    const { page, finish } = await openCampaigns();
    await page.getByLabel("Logo or image").setInputFiles({ name: file, mimeType: type, buffer });
    const banner = page.getByRole("alert").filter({ has: button(page, "Dismiss error") });
    await banner.waitFor();
    await expect(banner.locator(".notice-body").textContent()).resolves.toBe("Choose a PNG, JPEG or WebP up to 5 MB.");
    // The next choice, a picture the view decodes, is taken.
    await choose(page, "photo.jpg", "image/jpeg", await drawPicture(page, 64, 64, "image/jpeg", "opaque"));
    expect(await banner.count()).toBe(0);
    await finish();
  });
});

describe("creating a campaign", () => {
  it("uploads once across a failed create and an edit of the draft", async () => {
    const { page, finish } = await openCampaigns({ "api_call:create_campaign": { error: "campaign_limit" } });
    await choose(page, "photo.jpg", "image/jpeg", await drawPicture(page, 64, 64, "image/jpeg", "opaque"));
    await page.getByLabel("Destination URL").fill("https://bakery.example.com");
    await submit(page);
    await page.getByText("You have 100 active campaigns. Archive an unused campaign to make room.").waitFor();
    await submit(page);
    await page.getByLabel("Headline").fill("Fresh bread daily");
    await bridge.reply(page, "api_call:create_campaign", { ok: { funding_source: "checkout", promo_claim_id: null } });
    await submit(page);
    await page.getByText("Campaign created for review. Add budget after the offer is approved.").waitFor();
    const keys = (await payloads(page, "create_campaign")).map((payload) => payload.idempotency_key);
    expect(await bridge.count(page, "api_call:upload_asset")).toBe(1);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[0]);
    await expect(page.getByLabel("Headline").inputValue()).resolves.toBe("");
    await finish();
  });
});

describe("the headline", () => {
  const FAMILY = "👨‍👩‍👧‍👦";
  const SHORTENED = "Your headline was shortened to fit 40 characters.";

  it.each([
    ["six families end at the fifth whole one", FAMILY.repeat(6), FAMILY.repeat(5), "35/40"],
    ["10,000 characters keep the first 40", "b".repeat(10_000), "b".repeat(40), "40/40"],
  ])("a paste that does not fit: %s, and says so", async (_name, pasted, kept, count) => {
    const { page, finish } = await openCampaigns();
    const headline = page.getByLabel("Headline");
    await headline.fill("");
    await headline.focus();
    await page.keyboard.insertText(pasted);
    await expect(headline.inputValue()).resolves.toBe(kept);
    await page.getByText(count, { exact: true }).waitFor();
    await expect(headline.getAttribute("aria-describedby")).resolves.toBeTruthy();
    const note = page.locator(`#${await headline.getAttribute("aria-describedby")}`);
    await expect(note.textContent()).resolves.toBe(SHORTENED);
    await page.getByLabel("Destination URL").fill("https://bakery.example.com");
    await submit(page);
    const [created] = await payloads(page, "create_campaign");
    expect(created.headline).toBe(kept);
    await finish();
  });

  it("says nothing for a headline that fits, and stops saying it once the person edits", async () => {
    const { page, finish } = await openCampaigns();
    const headline = page.getByLabel("Headline");
    await headline.fill("");
    await headline.focus();
    await page.keyboard.insertText("a".repeat(41));
    await page.getByText(SHORTENED).waitFor();
    await page.keyboard.press("Backspace");
    await page.getByText("39/40", { exact: true }).waitFor();
    expect(await page.getByText(SHORTENED).count()).toBe(0);
    await finish();
  });
});

describe("the campaign list", () => {
  const campaign = (id: string, fields: Record<string, unknown>) => ({
    id,
    revision: 3,
    headline: `Campaign ${id}`,
    state: "paused",
    review_status: "approved",
    funding_source: "checkout",
    funded_micros: 10_000_000,
    spent_micros: 0,
    reserved_micros: 0,
    refunded_micros: 0,
    impressions: 12,
    ...fields,
  });
  const row = (page: Page, headline: string) => page.getByRole("row").filter({ hasText: headline });

  it("shows free rotation below one display's price and holds back edit and archive", async () => {
    const { page, finish } = await openCampaigns({
      "api_call:me": { ok: { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null, settings: { cpm_micros: 2_000_000 } } },
      "api_call:campaigns": {
        ok: [
          campaign("a", { state: "running", spent_micros: 9_998_001 }),
          campaign("b", { reserved_micros: 1 }),
        ],
      },
    });
    const running = row(page, "Campaign a");
    await running.getByText("Free rotation").waitFor();
    await expect(running.getByRole("button", { name: "Edit" }).getAttribute("title")).resolves.toBe("Pause this campaign before editing");
    await expect(running.getByRole("button", { name: "Edit" }).isDisabled()).resolves.toBe(true);
    await expect(running.getByRole("button", { name: "Archive" }).getAttribute("title")).resolves.toBe("Pause before archiving");
    const reserved = row(page, "Campaign b");
    await expect(reserved.getByRole("button", { name: "Archive" }).isDisabled()).resolves.toBe(true);
    await expect(reserved.getByRole("button", { name: "Archive" }).getAttribute("title")).resolves.toBe("Wait for reserved displays to finish");
    await reserved.getByText("€10.00 remaining · €0.0000 reserved").waitFor();
    await page.screenshot({ path: join(SCREENSHOTS, "campaigns-list.png"), fullPage: true });
    await finish();
  });

  it("shows every amount through the money display: half cents rounded up, thousands grouped, the sign first", async () => {
    const cases: [string, Record<string, unknown>, string, string][] = [
      ["half", { spent_micros: 1_005_000 }, "€1.01 / €10.00", "€9.00 remaining · €0.0000 reserved"],
      ["large", { funded_micros: 1_234_567_890, spent_micros: 5_000 }, "€0.01 / €1,234.57", "€1,234.56 remaining · €0.0000 reserved"],
      ["negative", { funded_micros: 0, spent_micros: 500_000, reserved_micros: 5_050 }, "€0.50 / €0.00", "-€0.51 remaining · €0.0051 reserved"],
    ];
    const { page, finish } = await openCampaigns({
      "api_call:me": { ok: { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null, settings: { cpm_micros: 1_005_000 } } },
      "api_call:campaigns": { ok: cases.map(([id, fields]) => campaign(id, fields)) },
    });
    for (const [id, , spentFunded, remaining] of cases) {
      const cell = row(page, `Campaign ${id}`).getByRole("cell").nth(3);
      await expect(cell.locator("small").textContent()).resolves.toBe(remaining);
      await expect(cell.textContent()).resolves.toBe(spentFunded + remaining);
    }
    await page.locator(".campaign-preview").getByText("€1.01 per 1,000 qualifying displays").waitFor();
    await finish();
  });

  it("reads archived campaigns by cursor and restores one", async () => {
    const first = Array.from({ length: 25 }, (_, i) => campaign(`old-${i}`, { archived_at: "2026-12-01T10:00:00.000Z" }));
    const { page, finish } = await openCampaigns({
      "api_call:archived_campaigns_page": { ok: { items: first, next_cursor: "25" } },
    });
    await button(page, "Archived campaigns").click();
    await row(page, "Campaign old-24").waitFor();
    await bridge.reply(page, "api_call:archived_campaigns_page", {
      ok: { items: [campaign("older", { archived_at: "2026-11-01T10:00:00.000Z" })], next_cursor: null },
    });
    await button(page, "Load older campaigns").click();
    await row(page, "Campaign older").waitFor();
    await expect(button(page, "Load older campaigns").count()).resolves.toBe(0);
    expect((await payloads(page, "archived_campaigns_page")).map((payload) => payload.cursor)).toEqual([null, "25"]);
    await row(page, "Campaign older").getByRole("button", { name: "Restore" }).click();
    await page.waitForFunction(() => window.__mockBridge!.calls().some((call) => call.args.action === "campaign_archive"));
    expect(await payloads(page, "campaign_archive")).toEqual([{ id: "older", revision: 3, archived: false }]);
    await finish();
  });

  it("edits a paused campaign with one key per version of the fields", async () => {
    const paused = campaign("p", { destination_url: "https://bakery.example.com/", background: "#204060", category_id: "retired_category" });
    const { page, finish, checkAccessibility } = await openCampaigns({
      "api_call:campaigns": { ok: [paused] },
      "api_call:edit_campaign": { error: "campaign_changed" },
    });
    await row(page, "Campaign p").getByRole("button", { name: "Edit" }).click();
    const dialog = page.getByRole("dialog");
    await expect(dialog.getByLabel("Ad category").inputValue()).resolves.toBe("retired_category");
    await checkAccessibility("edit dialog");
    await dialog.getByLabel("Headline").fill("Campaign p, now with rye");
    await button(page, "Save campaign").click();
    await dialog.getByText("This campaign changed meanwhile. Refresh it and try again.").waitFor();
    await button(page, "Save campaign").click();
    await dialog.getByLabel("Headline").fill("Campaign p, now with rye!");
    await bridge.reply(page, "api_call:edit_campaign", { ok: {} });
    await button(page, "Save campaign").click();
    await dialog.waitFor({ state: "detached" });
    const edits = await payloads(page, "edit_campaign");
    expect(edits).toHaveLength(3);
    expect(edits[1].idempotency_key).toBe(edits[0].idempotency_key);
    expect(edits[2].idempotency_key).not.toBe(edits[0].idempotency_key);
    expect(edits[2]).toMatchObject({ id: "p", revision: 3, headline: "Campaign p, now with rye!", background: "#204060", asset_id: null });
    await finish();
  });
});

describe("launch-credit cards", () => {
  it.each<[number, string, string]>([
    [50_000_000, "€50", "Claim €50.00 credit"],
    [1_000_000_000, "€1,000", "Claim €1,000.00 credit"],
    [1_005_000, "€1.01", "Claim €1.01 credit"],
  ])("a launch credit of %d micros reads %s on its ticket and receipt", async (micros, amount, claim) => {
    const claimed = { id: "claim-1", state: "claimed", expires_at: "2026-12-31T10:00:00.000Z", promotion: { credit_micros: micros, name: "Launch credit" } };
    const { page, finish } = await openCampaigns({
      "api_call:promo_status": { ok: { can_claim: true, promotion: { credit_micros: micros }, claim: null } },
    });
    const ticket = page.locator(".campaign-credit");
    await expect(ticket.locator(".credit-ticket-amount").textContent()).resolves.toBe(amount);
    await button(page, claim).waitFor();
    await bridge.reply(page, "api_call:promo_status", { ok: { can_claim: false, promotion: null, claim: claimed } });
    await button(page, claim).click();
    await ticket.getByText("Credit claimed").waitFor();
    await expect(ticket.locator(".credit-ticket-amount").textContent()).resolves.toBe(amount);
    await finish();
  });
});
