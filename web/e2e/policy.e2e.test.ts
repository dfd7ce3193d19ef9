// The Terms and Privacy dialog in chromium, opened the way the workspace opens it: an action
// answered "policy_required".
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { SCREENSHOTS, useHarness } from "./harness";
import { bridge, button, opened, region, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const digest = "0123456789abcdef".repeat(4);
const documents = (version = "2026.1", fields: Record<string, unknown> = {}) => ({
  version,
  terms: { title: `Terms of Service ${version}`, body: "Use orvane fairly.\nAds are opt-in.", sha256: digest },
  privacy: { title: "Privacy Policy", body: "We keep what delivery needs.", sha256: digest },
  ...fields,
});
const pending = (current: unknown = documents()) => ({ enforced: true, accepted: false, accepted_at: null, current });
const accepted = (current = documents()) => ({ enforced: true, accepted: true, accepted_at: "2026-03-01T10:20:30.123456Z", current });

const LOAD_FAILED = "The Terms could not be loaded right now. Retry below.";

async function openTerms(status: unknown) {
  const opened = await harness.open("/", {
    overrides: {
      ...SIGNED_IN,
      "api_call:promo_status": { error: "policy_required" },
      "api_call:policy_status": { ok: status },
    },
  });
  const dialog = opened.page.getByRole("dialog", { name: "Terms and Privacy" });
  await dialog.waitFor();
  return { ...opened, dialog };
}

const checkbox = (page: Page) => page.getByRole("checkbox", { name: "I have read and agree to the Terms and Privacy Policy" });

describe("unreadable records", () => {
  it.each<[string, unknown]>([
    ["not enforced, with a document set", { enforced: false, accepted: false, accepted_at: null, current: documents() }],
    ["a 65-character version", pending(documents("v".repeat(65)))],
    ["a 201-character title", pending(documents("2026.1", { privacy: { title: "P".repeat(201), body: "b", sha256: digest } }))],
    [
      "texts over 65,536 UTF-8 bytes together",
      pending(documents("2026.1", { terms: { title: "T", body: "ü".repeat(20_000), sha256: digest }, privacy: { title: "P", body: "ß".repeat(12_800), sha256: digest } })),
    ],
    ["an acceptance time with seven fraction digits", { ...accepted(), accepted_at: "2026-03-01T10:20:30.1234567Z" }],
  ])("%s shows the load failure", async (_name, status) => {
    const { dialog, finish } = await openTerms(status);
    await dialog.getByRole("alert").filter({ hasText: LOAD_FAILED }).waitFor();
    await expect(dialog.getByRole("button").allTextContents()).resolves.toEqual(["Not now", "Retry"]);
    expect(await dialog.getByRole("heading", { level: 3 }).count()).toBe(0);
    await finish();
  });
});

describe("agreeing", () => {
  it("reads the documents and records the agreement", async () => {
    const { page, dialog, finish } = await openTerms(pending());
    await dialog.getByRole("status").filter({ hasText: "Before this action continues, please read and agree" }).waitFor();
    await expect(dialog.getByRole("heading", { level: 3 }).allTextContents()).resolves.toEqual(["Terms of Service 2026.1", "Privacy Policy"]);
    await expect(button(page, "Agree").isDisabled()).resolves.toBe(true);
    await page.screenshot({ path: join(SCREENSHOTS, "workspace-terms.png") });
    await checkbox(page).check();
    await bridge.reply(page, "api_call:policy_accept", { ok: accepted() });
    await button(page, "Agree").click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("status").filter({ hasText: "Agreement recorded. You can continue your task." }).waitFor();
    const sent = await page.evaluate(() => window.__mockBridge!.calls().filter((call) => call.args.action === "policy_accept").map((call) => call.args.payload));
    expect(sent).toEqual([{ version: "2026.1" }]);
    await finish();
  });

  it("after an operation it refused, clears that refusal and lets the operation run again", async () => {
    const { page, finish } = await harness.open("/?tab=Campaigns", {
      overrides: {
        ...SIGNED_IN,
        "api_call:campaigns": { ok: [] },
        "api_call:policy_status": { ok: pending() },
        "api_call:create_campaign": { error: "policy_required" },
      },
    });
    await opened(page);
    await page.getByLabel("Destination URL").fill("https://bakery.example.com");
    await button(page, "Create campaign").click();
    const dialog = page.getByRole("dialog", { name: "Terms and Privacy" });
    await checkbox(page).check();
    const refusal = page.getByRole("alert").filter({ hasText: "The current Terms and Privacy Policy need your review first." });
    await refusal.waitFor();
    await bridge.reply(page, "api_call:policy_accept", { ok: accepted() });
    await button(page, "Agree").click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("status").filter({ hasText: "Agreement recorded. You can continue your task." }).waitFor();
    expect(await refusal.count()).toBe(0);
    await bridge.reply(page, "api_call:create_campaign", { ok: { funding_source: "checkout", promo_claim_id: null } });
    await button(page, "Create campaign").click();
    await page.getByRole("status").filter({ hasText: "Campaign created for review. Add budget after the offer is approved." }).waitFor();
    await finish();
  });

  it("a version changed on the server unchecks the box, says so and reloads", async () => {
    const { page, dialog, finish } = await openTerms(pending());
    await checkbox(page).check();
    await bridge.reply(page, "api_call:policy_accept", { error: "policy_version_mismatch" });
    await bridge.reply(page, "api_call:policy_status", { ok: pending(documents("2026.2")) });
    await button(page, "Agree").click();
    await dialog.getByRole("heading", { name: "Terms of Service 2026.2" }).waitFor();
    await dialog.getByRole("status").filter({ hasText: "The Terms were updated while you were reading. Read the new version, then agree again." }).waitFor();
    await expect(checkbox(page).isChecked()).resolves.toBe(false);
    await finish();
  });

  it("an unreadable accept reply asks to retry the check, which confirms the agreement", async () => {
    const { page, dialog, finish } = await openTerms(pending());
    await checkbox(page).check();
    await bridge.reply(page, "api_call:policy_accept", { ok: { accepted: true } });
    await button(page, "Agree").click();
    await dialog.getByRole("alert").filter({ hasText: "We could not confirm your agreement. Retry the check." }).waitFor();
    expect(await checkbox(page).count()).toBe(0);
    await bridge.reply(page, "api_call:policy_status", { ok: accepted() });
    await button(page, "Retry the check").click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("status").filter({ hasText: "Agreement recorded. You can continue your task." }).waitFor();
    await finish();
  });
});

describe("late replies", () => {
  it.each([
    ["open, is handled", false, 1],
    ["closed, is dropped", true, 0],
  ])("a session error for a dialog that is %s", async (_name, close, recoveries) => {
    const { page, dialog, finish } = await openTerms(pending());
    await dialog.getByRole("checkbox").waitFor();
    await bridge.hold(page, "api_call:policy_accept");
    await checkbox(page).check();
    await button(page, "Agree").click();
    if (close) {
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    }
    expect(await bridge.release(page, "api_call:policy_accept", { error: "invalid_session" })).toBe(1);
    // Two frames: a reply that goes on to the page has rendered by then (the open case shows it).
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await region(page, "Sign-in recovery").count()).toBe(recoveries);
    await finish();
  });
});
