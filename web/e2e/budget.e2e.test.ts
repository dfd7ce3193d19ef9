// The budget dialog on the mock bridge, opened from the campaign list: the amount rules, a
// checkout whose page opens through the external-link dialog, the saved request continued after
// the dialog closed, and a resumed checkout blocked by another pending one.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { MockReply } from "../src/testing/mock-bridge";
import { useHarness } from "./harness";
import { ACCOUNT, bridge, button, opened, sent as sentPayloads, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const CAMPAIGN_ID = "3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607";
const CAMPAIGN = { id: CAMPAIGN_ID, headline: "Fresh coffee, roasted this week", state: "paused", funding_source: "paid", funded_micros: 0 };
const PAGE_URL = "https://checkout.stripe.com/c/pay/cs_test_1";
const ME = { ...ACCOUNT, payments: { checkout_available: true, whop: { enabled: false } }, settings: { delivery_available: true } };
const CHECKOUT_KEY = `orvane.payment.v1:https://project.example.test/test/user-1:checkout:${CAMPAIGN_ID}`;

async function campaignsTab(overrides: Record<string, MockReply> = {}) {
  const opening = await harness.open("/?tab=Campaigns", {
    overrides: {
      ...SIGNED_IN,
      "api_call:me": { ok: ME },
      "api_call:campaigns": { ok: [CAMPAIGN] },
      "api_call:funding_page": { ok: { items: [], next_cursor: null } },
      "api_call:refunds": { ok: [] },
      "api_call:financial_request_status": { ok: null },
      "api_call:checkout": { ok: { url: PAGE_URL } },
      ...overrides,
    },
  });
  await opened(opening.page);
  await opening.page.evaluate(() => localStorage.clear());
  return opening;
}

const dialog = (page: Page) => page.getByRole("dialog");
const amount = (page: Page) => dialog(page).getByRole("textbox", { name: "Budget amount in EUR" });
const calls = (page: Page, action: string) =>
  page.evaluate(
    (action) => window.__mockBridge!.calls().filter((call) => call.command === "api_call" && call.args.action === action).length,
    action,
  );

describe("budget dialog", () => {
  it("refuses 4.99 with the minimum and opens a 5-euro checkout's page once, through the external-link dialog", async () => {
    const { page, finish, checkAccessibility } = await campaignsTab();
    await button(page, "Stripe test checkout").click();
    await dialog(page).getByRole("heading", { name: "Add campaign budget" }).waitFor();
    await checkAccessibility("budget dialog");
    await amount(page).fill("4.99");
    await dialog(page).getByText("The minimum campaign budget is €5.").waitFor();
    await expect(button(page, "Continue to Stripe").isDisabled()).resolves.toBe(true);
    await amount(page).fill("5");
    await button(page, "Continue to Stripe").click();
    await dialog(page).getByRole("heading", { name: "Continue to Stripe checkout?" }).waitFor();
    await dialog(page).getByText("checkout.stripe.com", { exact: true }).waitFor();
    await page.getByText("Checkout is ready. After paying, refresh campaigns to see the confirmed budget.").waitFor();
    await button(page, "Open in my browser ↗").click();
    await dialog(page).waitFor({ state: "detached" });
    const opens = await page.evaluate(() => window.__mockBridge!.calls().filter((call) => call.command === "open_browser").map((call) => call.args));
    expect(opens).toEqual([{ url: PAGE_URL, confirmed: true }]);
    await finish();
  });

  it("continues the saved request after the dialog closed and, once paid, confirms it without a second checkout", async () => {
    const { page, finish } = await campaignsTab();
    await button(page, "Stripe test checkout").click();
    await amount(page).fill("12.5");
    await button(page, "Continue to Stripe").click();
    await button(page, "Stay here").click();
    await dialog(page).waitFor({ state: "detached" });

    await button(page, "Stripe test checkout").click();
    await dialog(page).getByText("Continue the previous €12.50 request. Its identity is saved on this device.").waitFor();
    await expect(amount(page).inputValue()).resolves.toBe("12.50");
    await expect(amount(page).isDisabled()).resolves.toBe(true);
    const saved = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)!), CHECKOUT_KEY);
    await bridge.reply(page, "api_call:financial_request_status", { ok: { ...saved.payload, state: "paid" } });
    await button(page, "Continue previous request").click();
    await page.getByText("Payment status confirmed. Campaign balances reflect confirmed receipts.").waitFor();
    expect(await calls(page, "checkout")).toBe(1);
    await expect(page.evaluate((key) => localStorage.getItem(key), CHECKOUT_KEY)).resolves.toBeNull();
    await finish();
  });

  it("gives up a Stripe checkout refused while Whop is offered; a Whop checkout is then a new request", async () => {
    const whop = { enabled: true, checkout_available: true };
    const { page, finish } = await campaignsTab({
      "api_call:me": { ok: { ...ME, payments: { checkout_available: true, whop } } },
      "api_call:checkout": { error: "live_mode_not_ready" },
    });
    await button(page, "Test checkout").click();
    await button(page, "Continue to Stripe").click();
    await dialog(page).getByText("Real-money transactions are not available in this build yet.").waitFor();
    await expect(page.evaluate((key) => localStorage.getItem(key), CHECKOUT_KEY)).resolves.toBeNull();

    await bridge.reply(page, "api_call:checkout", { ok: { url: PAGE_URL } });
    await dialog(page).getByRole("combobox", { name: "Pay with" }).selectOption("whop");
    await button(page, "Continue to Whop").click();
    await page.getByText("Checkout is ready. After paying, refresh campaigns to see the confirmed budget.").waitFor();
    const [refused, sent, ...more] = (await sentPayloads(page, "api_call:checkout")) as { idempotency_key: string }[];
    expect(more).toEqual([]);
    expect(refused).toEqual({ idempotency_key: expect.any(String), amount_micros: 5_000_000, campaign_id: CAMPAIGN_ID });
    expect(sent).toEqual({ idempotency_key: expect.any(String), amount_micros: 5_000_000, campaign_id: CAMPAIGN_ID, provider: "whop" });
    expect(sent.idempotency_key).not.toBe(refused.idempotency_key);
    // The refused request's receipt was asked for once more before it was given up.
    expect(await calls(page, "financial_request_status")).toBe(3);
    await finish();
  });

  it("sends nothing when the storage drops the saved request", async () => {
    const { page, finish } = await campaignsTab();
    await page.evaluate(() => {
      Storage.prototype.setItem = () => undefined;
    });
    await button(page, "Stripe test checkout").click();
    await button(page, "Continue to Stripe").click();
    await dialog(page)
      .getByText("Payment recovery could not be saved on this device. Retry before starting another request.")
      .first()
      .waitFor();
    expect(await calls(page, "financial_request_status")).toBe(0);
    expect(await calls(page, "checkout")).toBe(0);
    await finish();
  });

  it("blocks resuming checkout B from the history while checkout A is pending for the same campaign", async () => {
    const other = {
      id: "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a",
      campaign_id: CAMPAIGN_ID,
      created_at: "2026-12-15T10:00:00.000Z",
      amount_micros: 7_000_000,
      environment: "test",
      provider: "stripe",
      state: "created",
      request_key: "b1b2c3d4-e5f6-4a7b-9c9d-0e1f2a3b4c5d",
    };
    const { page, finish } = await campaignsTab({ "api_call:funding_page": { ok: { items: [other], next_cursor: null } } });
    await button(page, "Stripe test checkout").click();
    await button(page, "Continue to Stripe").click();
    await button(page, "Stay here").click();
    await dialog(page).waitFor({ state: "detached" });

    await button(page, "Continue checkout").click();
    await dialog(page)
      .getByText("Another request for this campaign still needs confirmation. Continue it from the campaign’s budget button first.")
      .first()
      .waitFor();
    await expect(button(page, "Continue previous request").isDisabled()).resolves.toBe(true);
    await finish();
  });
});

describe("refund dialog", () => {
  const paid = (provider: string) => ({
    id: "5e4d3c2b-1a09-4f8e-9d7c-6b5a4f3e2d1c",
    campaign_id: CAMPAIGN_ID,
    created_at: "2026-12-15T10:00:00.000Z",
    amount_micros: 5_000_000,
    environment: "test",
    provider,
    state: "paid",
    request_key: "c1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",
  });
  const refundTab = (provider: string) =>
    campaignsTab({
      "api_call:me": { ok: { ...ME, refunds_available: true } },
      "api_call:funding_page": { ok: { items: [paid(provider)], next_cursor: null } },
      "api_call:refund_options": { ok: [{ payment_id: "pay_1", amount_micros: 5_000_000, provider }] },
      "api_call:refund_status": { ok: null },
    });
  const refundAmount = (page: Page) => dialog(page).getByRole("textbox", { name: "Refund amount in EUR" });
  const refundPayloads = (page: Page) =>
    page.evaluate(() =>
      window.__mockBridge!.calls().filter((call) => call.command === "api_call" && call.args.action === "refund_request").map((call) => call.args.payload),
    );

  it("accepts a Stripe refund of 0.01 euros", async () => {
    const { page, finish, checkAccessibility } = await refundTab("stripe");
    await button(page, "Refund unused budget").click();
    await expect.poll(() => refundAmount(page).inputValue()).toBe("5.00");
    await checkAccessibility("refund dialog");
    await refundAmount(page).fill("0.01");
    await button(page, "Request refund").click();
    await page.getByText("Refund requested. Track its progress in Budget refunds.").waitFor();
    expect(await refundPayloads(page)).toEqual([
      { idempotency_key: expect.any(String), order_id: paid("stripe").id, payment_id: "pay_1", amount_micros: 10_000 },
    ]);
    await finish();
  });

  it("gives up a refund refused for its amount that the server never recorded; another amount is a new request", async () => {
    const { page, finish } = await refundTab("stripe");
    await bridge.reply(page, "api_call:refund_request", { error: "Choose an available refund amount." });
    await button(page, "Refund unused budget").click();
    await expect.poll(() => refundAmount(page).inputValue()).toBe("5.00");
    await button(page, "Request refund").click();
    await dialog(page).getByText("Choose an available refund amount.").waitFor();
    await expect.poll(() => calls(page, "refund_status")).toBe(2);
    await expect(button(page, "Request refund").isEnabled()).resolves.toBe(true);

    await bridge.reply(page, "api_call:refund_request", { ok: {} });
    await refundAmount(page).fill("2");
    await button(page, "Request refund").click();
    await page.getByText("Refund requested. Track its progress in Budget refunds.").waitFor();
    const refunds = (await refundPayloads(page)) as { idempotency_key: string; amount_micros: number }[];
    expect(refunds.map((payload) => payload.amount_micros)).toEqual([5_000_000, 2_000_000]);
    expect(refunds[1].idempotency_key).not.toBe(refunds[0].idempotency_key);
    await finish();
  });

  it("refunds a Whop payment only in full", async () => {
    const { page, finish } = await refundTab("whop");
    await button(page, "Refund unused budget").click();
    await dialog(page).getByText("Whop supports a full refund of an unused payment here", { exact: false }).waitFor();
    await expect.poll(() => refundAmount(page).inputValue()).toBe("5.00");
    await expect(refundAmount(page).isDisabled()).resolves.toBe(true);
    await button(page, "Request refund").click();
    await page.getByText("Refund requested. Track its progress in Budget refunds.").waitFor();
    expect(((await refundPayloads(page))[0] as { amount_micros: number }).amount_micros).toBe(5_000_000);
    await finish();
  });
});
