// The Security section and the step-up dialog in chromium on the mock bridge, on a fixed clock.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { MockReply } from "../src/testing/mock-bridge";
import { useHarness } from "./harness";
import { bridge, button, region, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const T = Date.UTC(2026, 11, 16, 8, 0, 0);
const now = T / 1000;
const trustTime = (offsetSeconds: number) => new Date(T + offsetSeconds * 1000).toISOString().replace("Z", "000Z");
const FACTOR = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const AUTHORIZATION = "1c8d4f3e-5e2b-4f6c-8d9e-2b3c4d5e6f70";
const CHALLENGE = "2d9e5a4f-6f3c-4a7d-ae0f-3c4d5e6f7081";
const BACKUP = "3eaf6b5a-7a4d-4b8e-bf1a-4d5e6f708192";
const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>';

const trust = (fields: Record<string, unknown> = {}) => ({
  session_factor_trusted: false,
  provider_enrolled: false,
  trusted_factors: [],
  bootstrap: "eligible",
  recovery: null,
  pending: null,
  primary_methods: ["oauth"],
  ...fields,
});
const NOT_SET_UP = { enforced: true, enrolled: false, fresh: false, fresh_seconds: 900, fresh_until: null, factor_trust: trust() };
const trustedPhone = (fresh: boolean) => ({
  enforced: true,
  enrolled: true,
  fresh,
  fresh_seconds: 900,
  fresh_until: fresh ? now + 600 : null,
  factor_trust: trust({
    session_factor_trusted: fresh,
    provider_enrolled: true,
    trusted_factors: [{ factor_id: FACTOR, trusted_at: trustTime(-86_400), source: "first_setup" }],
    bootstrap: "consumed",
  }),
});
const PHONE = { id: FACTOR, friendly_name: "Phone", factor_type: "totp", status: "verified" };
const begun = (expiresIn = 600) => ({ ok: { authorization_id: AUTHORIZATION, mode: "first_setup", expires_at: trustTime(expiresIn) } });
const ENROLLED = { ok: { id: FACTOR, totp: { qr_code: SVG, secret: "JBSWY3DPEHPK3PXP" } } };
const CHALLENGED = { ok: { id: CHALLENGE, expires_at: now + 300 } };

async function openSecurity(overrides: Record<string, MockReply>) {
  const opened = await harness.open("/?tab=Preferences", {
    clock: T,
    overrides: { ...SIGNED_IN, "api_call:security_status": { ok: NOT_SET_UP }, mfa_list: { ok: { factors: [] } }, ...overrides },
  });
  const section = region(opened.page, "Security");
  await section.waitFor();
  return { ...opened, section };
}

const payloads = (page: Page, action: string) =>
  page.evaluate((action) => window.__mockBridge!.calls().filter((call) => call.args.action === action).map((call) => call.args.payload), action);
const commandCount = (page: Page, command: string) =>
  page.evaluate((command) => window.__mockBridge!.calls().filter((call) => call.command === command).length, command);

async function startFirstSetup(page: Page) {
  await button(page, "Set up an authenticator").click();
  const dialog = page.getByRole("dialog", { name: "Set up an authenticator" });
  await dialog.getByRole("textbox", { name: "Name" }).waitFor();
  expect(await dialog.getByRole("textbox", { name: "Name" }).inputValue()).toBe("Authenticator");
  await dialog.getByRole("button", { name: "Continue" }).click();
  return dialog;
}

describe("setting up an authenticator", () => {
  it("a network failure after the begin rests in trust_retry; the retry sends the same begin request id", async () => {
    const { page, finish } = await openSecurity({ "api_call:mfa_trust_begin": { error: "Service unavailable." } });
    const dialog = await startFirstSetup(page);
    await dialog.getByText("The setup authorization response was not confirmed. Retry the same setup request or cancel this attempt.").waitFor();
    await bridge.reply(page, "api_call:mfa_trust_begin", begun());
    await bridge.reply(page, "mfa_enroll", ENROLLED);
    await bridge.reply(page, "api_call:mfa_trust_bind", { ok: { bound: true, factor_id: FACTOR, expires_at: trustTime(600) } });
    await bridge.reply(page, "mfa_challenge", CHALLENGED);
    await dialog.getByRole("button", { name: "Retry starting setup" }).click();
    await page.getByRole("img", { name: "Authenticator setup QR code" }).waitFor();
    const sent = (await payloads(page, "mfa_trust_begin")) as { request_id: string }[];
    expect(sent).toHaveLength(2);
    expect(sent[1].request_id).toBe(sent[0].request_id);
    await finish();
  });

  it("closing the dialog twice after the authorisation was granted cancels it once", async () => {
    const { page, finish } = await openSecurity({
      "api_call:mfa_trust_begin": begun(),
      mfa_enroll: ENROLLED,
      "api_call:mfa_trust_bind": { error: "Service unavailable." },
      "api_call:mfa_trust_cancel": { ok: { cancelled: true, cancelled_at: trustTime(1) } },
    });
    const dialog = await startFirstSetup(page);
    await dialog.getByRole("button", { name: "Check setup status" }).waitFor();
    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => commandCount(page, "mfa_list")).toBeGreaterThanOrEqual(2);
    expect(await payloads(page, "mfa_trust_cancel")).toEqual([{ request_id: expect.any(String), authorization_id: AUTHORIZATION }]);
    await finish();
  });

  it("an authorisation that expires while the QR code shows is replaced by the expired block; no code is sent", async () => {
    const { page, finish } = await openSecurity({
      "api_call:mfa_trust_begin": begun(60),
      mfa_enroll: ENROLLED,
      "api_call:mfa_trust_bind": { ok: { bound: true, factor_id: FACTOR, expires_at: trustTime(600) } },
      mfa_challenge: CHALLENGED,
    });
    await startFirstSetup(page);
    await page.getByRole("img", { name: "Authenticator setup QR code" }).waitFor();
    await page.getByRole("textbox", { name: "Six-digit code from your authenticator" }).fill("123456");
    await page.clock.fastForward(61_000);
    await page.getByText("This setup authorization expired. The QR code, setup key, and code entry were cleared; no verification code was sent after expiry.").waitFor();
    expect(await page.getByRole("img", { name: "Authenticator setup QR code" }).count()).toBe(0);
    expect(await commandCount(page, "mfa_verify")).toBe(0);
    await button(page, "Remove expired setup").waitFor();
    await finish();
  });

  it("a legacy account that needs a migration offers neither set-up nor a backup", async () => {
    const migration = {
      ...NOT_SET_UP,
      enrolled: true,
      factor_trust: trust({ provider_enrolled: true, bootstrap: "migration_required" }),
    };
    const { page, section, finish } = await openSecurity({ "api_call:security_status": { ok: migration }, mfa_list: { ok: { factors: [PHONE] } } });
    await section.getByText("This account predates the app's authenticator setup records.", { exact: false }).waitFor();
    expect(await button(page, "Set up an authenticator").count()).toBe(0);
    expect(await button(page, "Add authenticator").count()).toBe(0);
    await finish();
  });
});

describe("adding a backup authenticator", () => {
  it("verifies with the working one first, then starts the backup set-up", async () => {
    const { page, finish } = await openSecurity({
      "api_call:security_status": { ok: trustedPhone(false) },
      mfa_list: { ok: { factors: [PHONE] } },
      mfa_challenge: CHALLENGED,
      mfa_verify: { ok: { verified: true } },
      "api_call:mfa_trust_begin": { ok: { authorization_id: AUTHORIZATION, mode: "backup", expires_at: trustTime(600) } },
      mfa_enroll: { ok: { id: BACKUP, totp: { qr_code: SVG, secret: "JBSWY3DPEHPK3PXP" } } },
      "api_call:mfa_trust_bind": { ok: { bound: true, factor_id: BACKUP, expires_at: trustTime(600) } },
    });
    await button(page, "Add authenticator").click();
    const dialog = page.getByRole("dialog", { name: "Add a backup authenticator" });
    expect(await dialog.getByRole("textbox", { name: "Name" }).inputValue()).toBe("Authenticator");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByText("Adding another authenticator needs a current verification.", { exact: false }).waitFor();
    await dialog.getByRole("textbox", { name: "Six-digit code from your authenticator" }).fill("654321");
    await bridge.reply(page, "api_call:security_status", { ok: trustedPhone(true) });
    await dialog.getByRole("button", { name: "Verify and continue" }).click();
    await dialog.getByRole("button", { name: "Continue to setup" }).click();
    await page.getByRole("img", { name: "Authenticator setup QR code" }).waitFor();
    expect(await page.evaluate(() => window.__mockBridge!.calls().find((call) => call.command === "mfa_verify")?.args)).toEqual({
      factorId: FACTOR,
      challengeId: CHALLENGE,
      code: "654321",
    });
    expect(await payloads(page, "mfa_trust_begin")).toHaveLength(1);
    expect(await payloads(page, "mfa_trust_bind")).toEqual([{ request_id: expect.any(String), authorization_id: AUTHORIZATION, factor_id: BACKUP }]);
    await finish();
  });
});

describe("removing an authenticator", () => {
  it("removing the only one tells the person to set up a new one", async () => {
    const { page, section, finish } = await openSecurity({
      "api_call:security_status": { ok: trustedPhone(true) },
      mfa_list: { ok: { factors: [PHONE] } },
      mfa_unenroll: { ok: { removed: true } },
    });
    await section.getByText("Ready for sensitive actions").waitFor();
    await section.getByRole("button", { name: "Remove authenticator", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Remove your authenticator?" });
    await dialog.getByRole("button", { name: "Remove authenticator" }).click();
    await dialog.waitFor({ state: "detached" });
    await page
      .getByText("Authenticator removed. Before the service next asks for a verification code, set up a new authenticator here.", { exact: false })
      .waitFor();
    expect(await page.evaluate(() => window.__mockBridge!.calls().filter((call) => call.command === "mfa_unenroll").map((call) => call.args))).toEqual([
      { factorId: FACTOR },
    ]);
    await finish();
  });
});

describe("step-up", () => {
  it("an action answered mfa_required asks for a code, verifies it and sends nothing again", async () => {
    const { page, finish } = await openSecurity({
      "api_call:promo_status": { error: "mfa_required" },
      "api_call:security_status": { ok: trustedPhone(false) },
      mfa_list: { ok: { factors: [PHONE] } },
      mfa_challenge: CHALLENGED,
      mfa_verify: { ok: { verified: true } },
    });
    const dialog = page.getByRole("dialog", { name: "Verify it's you" });
    await dialog
      .getByText("Confirm a six-digit code from your authenticator to continue with sensitive action. This does not change how you sign in.")
      .waitFor();
    await dialog.getByRole("textbox", { name: "Six-digit code from your authenticator" }).fill("123 456");
    await bridge.reply(page, "api_call:security_status", { ok: trustedPhone(true) });
    const promoCalls = await payloads(page, "promo_status");
    await dialog.getByRole("button", { name: "Verify code" }).click();
    await dialog.getByText("Verification complete for sensitive action.", { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Back to sensitive action" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Verification complete. Return to your task and continue it — nothing was submitted automatically.").waitFor();
    expect(await page.evaluate(() => window.__mockBridge!.calls().find((call) => call.command === "mfa_verify")?.args)).toEqual({
      factorId: FACTOR,
      challengeId: CHALLENGE,
      code: "123456",
    });
    expect(await payloads(page, "promo_status")).toEqual(promoCalls);
    await finish();
  });
});
