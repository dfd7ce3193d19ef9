// Invitations, the measurement consent within the browser's privacy signals, visit reporting and
// the community panel, on the mock bridge.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useHarness } from "./harness";
import type { MockReply } from "../src/testing/mock-bridge";
import { ACCOUNT, bridge, button, opened, region, SIGNED_IN } from "./workspace-page";

const harness = useHarness();

const CODE = "3f2b8c1a-9d4e-4a7b-8c6d-2e1f0a9b8c7d";
const STATUS = {
  measurement_consent: false,
  referral_accepted: false,
  rewards_enabled: false,
  referral_code: null,
  invited_accounts: 0,
  qualified_accounts: 0,
};

// A backend one label under the hosted domain the pages are built with.
async function hostedInfo(page: Page) {
  return page.evaluate(async () => {
    const reply = (await window.webkit!.messageHandlers!.orvane!.postMessage({ key: "mock-bridge-key-0123456789abcdef", command: "app_info", args: {} })) as {
      ok: Record<string, unknown>;
    };
    return { ...reply.ok, supabase_url: "https://project.supabase.co" };
  });
}

// Opens the workspace once to read the mock's app info, then again with that backend.
async function openHosted(path: string, overrides: Record<string, MockReply>, init?: () => void) {
  const opened_ = await harness.open("/", { overrides: { ...overrides, "api_call:me": { error: "invalid_session" } } });
  const { page } = opened_;
  const info = await hostedInfo(page);
  await page.addInitScript(
    ([reply, me]) => {
      window.__mockBridge!.reply("app_info", { ok: reply });
      window.__mockBridge!.reply("api_call:me", me);
    },
    [info, overrides["api_call:me"] ?? { ok: ACCOUNT }] as const,
  );
  if (init) await page.addInitScript(init);
  await page.goto(new URL(path, page.url()).href);
  return opened_;
}

const community = (page: Page) => region(page, "Help shape Orvane");
const signedIn = (status: unknown = STATUS) => ({ ...SIGNED_IN, "api_call:growth_account_status": { ok: status } });
const search = (page: Page) => new URL(page.url()).search + new URL(page.url()).hash;

describe("invitation capture", () => {
  it("a ref that is not a UUID is ignored and stays in the address", async () => {
    const { page, finish } = await openHosted("/?tab=Preferences&ref=not-a-code", signedIn());
    await opened(page);
    await community(page).getByRole("button", { name: "Create invitation link" }).waitFor();
    expect(search(page)).toBe("?tab=Preferences&ref=not-a-code");
    expect(await button(page, "Accept invitation").count()).toBe(0);
    await finish();
  });

  it("a valid ref leaves the address at once and is accepted from the panel", async () => {
    const { page, finish } = await openHosted(`/?tab=Preferences&ref=${CODE}#top`, signedIn());
    await opened(page);
    await button(page, "Accept invitation").waitFor();
    expect(search(page)).toBe("?tab=Preferences#top");
    await bridge.reply(page, "api_call:growth_referral_accept", { ok: { ...STATUS, referral_accepted: true } });
    await button(page, "Accept invitation").click();
    await community(page).getByText("Invitation accepted.").waitFor();
    expect(await button(page, "Accept invitation").count()).toBe(0);
    const payload = await page.evaluate(() => window.__mockBridge!.calls().find((call) => call.args.action === "growth_referral_accept")?.args.payload);
    expect(payload).toEqual({ code: CODE });
    await finish();
  });

  it("one captured while signed out goes to the first account that signs in, not to a later one", async () => {
    const { page, finish } = await openHosted(`/?tab=Preferences&ref=${CODE}`, { ...signedIn(), "api_call:me": { error: "invalid_session" } });
    await region(page, "Sign in").waitFor();
    expect(search(page)).toBe("?tab=Preferences");
    await bridge.reply(page, "api_call:me", { ok: ACCOUNT });
    await button(page, "Continue with Google").click();
    await button(page, "Accept invitation").waitFor();

    await bridge.emit(page, "invalid_session");
    await button(page, "Sign in again").click();
    await region(page, "Sign in").waitFor();
    await bridge.reply(page, "api_call:me", { ok: { ...ACCOUNT, user_id: "user-2" } });
    await button(page, "Continue with Google").click();
    await community(page).getByRole("button", { name: "Create invitation link" }).waitFor();
    expect(await button(page, "Accept invitation").count()).toBe(0);
    await finish();
  });
});

describe("measurement within the privacy signals", () => {
  const doNotTrack = () => Object.defineProperty(Navigator.prototype, "doNotTrack", { get: () => "1" });
  const privacyControl = () => Object.defineProperty(Navigator.prototype, "globalPrivacyControl", { get: () => true });

  it.each([
    ["Do-Not-Track", doNotTrack],
    ["Global Privacy Control", privacyControl],
  ])("with %s consent turns off but not on, and no visit is reported", async (_, signal) => {
    const { page, finish } = await openHosted("/?tab=Preferences", signedIn({ ...STATUS, measurement_consent: true }), signal);
    await opened(page);
    const toggle = community(page).getByRole("switch", { name: "Share usage measurements" });
    await toggle.waitFor();
    await community(page).getByText("Browser privacy settings prevent visit reporting.", { exact: false }).waitFor();
    await bridge.reply(page, "api_call:growth_account_update", { ok: STATUS });
    await toggle.click();
    await expect.poll(() => toggle.getAttribute("aria-checked")).toBe("false");
    await toggle.click();
    await community(page).getByText("Your browser’s privacy settings keep measurement off.").waitFor();
    expect(await bridge.count(page, "api_call:growth_account_update")).toBe(1);
    expect(await bridge.count(page, "api_call:growth_account_visit")).toBe(0);
    await finish();
  });

  it("without them, a consenting account reports one visit with its device id", async () => {
    const { page, finish } = await openHosted("/", signedIn({ ...STATUS, measurement_consent: true }));
    await opened(page);
    await expect.poll(() => bridge.count(page, "api_call:growth_account_visit")).toBe(1);
    const payload = await page.evaluate(() => window.__mockBridge!.calls().find((call) => call.args.action === "growth_account_visit")?.args.payload);
    expect(payload).toEqual({ device_id: "7b0c1f4e-8d2a-4c55-9a1e-3f6b2d9c0a11" });
    await finish();
  });
});

describe("community panel", () => {
  it.each([
    ["Unknown command.", 0],
    ["Service temporarily unavailable.", 1],
  ])("%s from the backend: %d panels", async (text, panels) => {
    const hold = () => window.__mockBridge!.hold("api_call:growth_account_status");
    const { page, finish } = await openHosted("/?tab=Preferences", SIGNED_IN, hold);
    await opened(page);
    await community(page).getByText("Loading community settings…").waitFor();
    await bridge.release(page, "api_call:growth_account_status", { error: text });
    await community(page).getByText("Loading community settings…").waitFor({ state: "detached" });
    expect(await community(page).count()).toBe(panels);
    if (panels === 1) await community(page).getByText("Community settings are unavailable. Your ads and balances are unaffected.").waitFor();
    await finish();
  });

  it("creates the invitation link and shows its counts", async () => {
    const { page, finish } = await openHosted("/?tab=Preferences", signedIn());
    await opened(page);
    await bridge.reply(page, "api_call:growth_referral_link", { ok: { ...STATUS, referral_code: CODE, invited_accounts: 3, qualified_accounts: 1 } });
    await button(page, "Create invitation link").click();
    const field = community(page).getByLabel("Your invitation link");
    await expect(field.inputValue()).resolves.toMatch(new RegExp(`^https://[^/]+/account/\\?source=referral&ref=${CODE}$`));
    await community(page).getByText("3 accepted invitations · 1 active referrals").waitFor();
    await finish();
  });
});
